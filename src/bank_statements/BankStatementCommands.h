#pragma once
// The bank statement commands of the reconciliation window, as the shell
// hands them to it.

#include <QString>

class QWidget;

// 导入对帐单: the cashier picks a statement file (the file dialog never opens
// the books), its columns are confirmed in the mapping dialog, the running
// balance is checked, the new lines are imported in one transaction (lines
// already there are skipped and counted) and matched with the journal in
// each month they fall in. True when the import was done; false when it was
// cancelled or refused, and then nothing was written.
bool ImportBankStatement(QWidget* owner, const QString& account);

// 银行对帐: the matching window on the operation month. True when it made the
// month's reconciliation items anew.
bool MatchBankStatement(QWidget* owner, const QString& account);
