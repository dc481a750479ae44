#pragma once
// Behaviour that the entry editor and the insertion dialog share.

#include "JournalRows.h"

class Dataset;
class EditX;
class TDataModule1;
class QLabel;
class QString;

// An entry carries an amount on one side only: typing into one field empties
// the other. Emptying a field leaves the other alone, or the emptied side
// would wipe out the amount just typed.
void PairAmountFields(EditX* debit, EditX* credit);

// As the user types a category or settlement-method number, its name (the
// field nameField of the data module's list) shows in the name box; an
// empty field or an unknown number shows nothing.
void ShowNameOnChange(EditX* number, QLabel* nameBox, Dataset* TDataModule1::*list, const QString& nameField);

// On server books another cashier may have added a voucher category or a
// settlement method since they were read: the dialogs that look them up by
// number read both lists again as they open (each list keeps its row).
void ReadLookupListsAgain();

// The row an entry dialog's fields give: summary, remark and amounts as
// typed, the category and method names from their boxes; unit and operator
// from the program-wide state; year, month and day from the date.
JournalRow EntryRow(const QString& account, const QDate& date, int voucher, const EditX* summary, const EditX* debit,
                    const EditX* credit, const QLabel* category, const QLabel* method, const EditX* remark);
