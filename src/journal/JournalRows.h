#pragma once
// The one writer of journal rows. The entry editor, the withdrawal's cash
// receipt, the insertion and the cheque posting all write through it, so
// that every row is stored alike: names as typed ('' when empty, never
// NULL), amounts rounded to whole cents by StoredAmount (an empty side is 0).
// Each cashier's write holds its accounts (LockJournalMonths) and refuses an
// account that another cashier renamed or deleted meanwhile, writing nothing.

#include "platform/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

struct JournalRow {
    QString unit;
    QString account;
    int year = 0;
    int month = 0;
    int day = 0;
    QDate date;
    int voucher = 0;
    QString summary;
    qint64 debitCents = 0;  // whole cents
    qint64 creditCents = 0;
    QString direction;
    QString category;   // voucher category name
    QString method;     // settlement method name
    QString operatorName;
    QString remark;
    bool closed = false;
};

// Appends a row; returns its rowid.
qint64 AppendJournalRow(const JournalRow& row);

// The unit's cash account (分类 现金; the first, when there are several):
// where a withdrawal from the basic account is received as cash.
std::optional<QString> CashAccountOf(const QString& unit);

// Appends an entry and, given a cash account, its cash receipt: the entry's
// payment as a receipt of that account, under its next voucher number,
// 方向 借 (a receipt only raises the cash balance, so it is not checked).
// Both are written or neither. Returns the entry's rowid.
qint64 AppendEntry(const JournalRow& entry, const std::optional<QString>& cashAccount);

// Refuses (DbError, nothing written) an account that is not in the unit's
// list: another cashier renamed or deleted it. Call under the account's lock.
void RefuseUnlistedAccounts(const QString& unit, const QStringList& accounts);

// A write refused because a running balance of the account would fall below 0.
class NegativeBalance : public DbError {
public:
    NegativeBalance() : DbError(QStringLiteral("余额为负数，请重新输入！")) {}
};

// A cashier's entry after the month's last: as AppendEntry, deciding its
// voucher number (the next after the month's last, which another cashier's
// writes may have moved from the one proposed), the direction and the never-negative balance under the
// account's lock. Throws NegativeBalance when a balance would fall below 0.
struct AddedEntry {
    qint64 rowid;
    int voucher;
    qint64 balanceCents;  // the account's balance after the entry
};
AddedEntry AddJournalEntry(JournalRow entry, const std::optional<QString>& cashAccount);

// An entry inserted under voucher number row.voucher, the entries from it on
// moving up by one, checked under the account's lock. Returns its rowid.
qint64 InsertJournalEntry(const JournalRow& row);

// A journal row as a window showed it (what a change may write, and where
// the row stands): a change or deletion given it checks, under the account's
// lock, that the row still holds it, so that what another cashier saved
// since the window read the row is never overwritten or dropped unseen.
struct RowAsShown {
    QVariantList values;
};
// The current row of a window's journal rows (a `select *` of 日记帐).
RowAsShown RowShownIn(const Dataset& rows);

// Journal row `rowid` as stored, and as `shown` what a change given it
// checks; nothing when there is no such row.
std::optional<JournalRow> ReadJournalRow(qint64 rowid, RowAsShown* shown = nullptr);

// Deletes entry rowid of the account's month and closes its voucher gap,
// checked under the account's lock. Throws DbError with the reason when the
// entry is gone, was changed since `shown`, or a balance would fall below 0.
void DeleteJournalEntry(const QString& unit, const QString& account, int year, int month, qint64 rowid,
                        const std::optional<RowAsShown>& shown = std::nullopt);

// Rewrites what a change of an entry may change: month, day, summary,
// amounts, direction, the two names, operator, date and remark. Year, voucher
// number, unit, account and the closed mark keep their values.
void ChangeJournalRow(qint64 rowid, const JournalRow& row);
// The cashier's change: ChangeJournalRow, checked again under the account's
// lock, and refused when the row no longer holds `shown`.
void ChangeJournalEntry(qint64 rowid, const JournalRow& row, const std::optional<RowAsShown>& shown = std::nullopt);

// Every write above that commits a transaction of its own announces what it
// wrote (BooksWrite), once it has committed.
