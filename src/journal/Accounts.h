#pragma once
// The rules of a unit's accounts (日记帐菜单): names told apart without regard
// to letter case, at most one 基本户 per unit and one 现金 per currency and
// unit, a rename that takes the account's entries and reconciliation items
// along, a deletion that takes its entries. Each write is one transaction.

#include <QString>

struct Account {
    QString name;
    QString currency;
    QString remark;
    QString cls;  // "银行", "基本户" or "现金"
};

// Whether another account of the unit (any but the row exceptRowid) has the
// name, letter case ignored: "abc" is taken beside "ABC".
bool AccountNameTaken(const QString& unit, const QString& name, qint64 exceptRowid = -1);

// The rowid of the unit's account with exactly this name; -1 when none.
qint64 AccountRowid(const QString& unit, const QString& name);

// Adds an account; the class step first moves an earlier 基本户 (or 现金 of
// the same currency) of the unit back to 银行. Returns the new rowid.
qint64 AddAccount(const QString& unit, const Account& account);

// Changes account `rowid`; when its name changes, the entries and
// reconciliation items that carry exactly the old name carry the new one.
void ChangeAccount(const QString& unit, qint64 rowid, const Account& account);

// Deletes the account named exactly `name` and every entry it has, closed
// months included.
void DeleteAccount(const QString& unit, const QString& name);
