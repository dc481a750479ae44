#pragma once
// The items of a bank balance reconciliation statement. Each item line has a
// book side (企业) and a bank side (银行); the kind of each side is the place
// of its caption in the editor's fixed list, and decides the sign with which
// the amount counts towards that side's adjusted balance.

#include <QString>
#include <QStringList>

class Dataset;

enum ItemKind { BalanceItem = 0, AddItem = 1, LessItem = 2, EmptyItem = 3 };

// The captions of the four kinds, in list order (the last one empty).
QStringList BookItemCaptions();  // 企业项目
QStringList BankItemCaptions();  // 银行项目

// What one side of an item stores.
struct ItemSide {
    QString caption;     // 企业项目 / 银行项目
    QString amountText;  // 企业金额 / 银行金额: "#,###,###,##0.00", no minus; empty for the empty kind
    double total = 0;    // 企业合计 / 银行合计: + for a balance or 加, − for 减, 0 for the empty kind
    int kind = EmptyItem;
};

// A side of kind `kind` (0..3) with the amount typed (at most 13 digits and
// two decimals; stored rounded to cents).
ItemSide MakeItemSide(const QStringList& captions, int kind, double amount);

// The amount a side shows in the editor when its item is changed: the
// stored total without its sign, as typed ("1234.5", "500").
QString TypedItemAmount(double total);

// An item line as the editor keys it.
struct ItemRow {
    int number = 0;  // 项目编号
    ItemSide book, bank;
};
// Writes `item` into the statement's rows: a new row of unit, account, year
// and month when rowId < 0, else over row rowId, wherever the cursor of
// `items` stands (its number, unit and month stay). Returns the row's id. A new row
// takes item.number, or the statement's next number when that is taken
// (another cashier's item stored meanwhile), under LockItemNumbers; the row
// then current tells the number it got.
qint64 WriteItem(Dataset& items, qint64 rowId, const ItemRow& item, const QString& unit, const QString& account,
                 int year, int month);

// Held to the end of the write's transaction by whoever numbers the
// statement's items or replaces them all: one cashier at a time.
void LockItemNumbers(const QString& unit, const QString& account, int year, int month);

// The highest item number of the statement plus 1 (1 for the first item);
// numbers freed by a deletion are not given again.
int NextItemNumber(const QString& unit, const QString& account, int year, int month);
