#include "ReconciliationItems.h"

#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstdlib>

namespace {
// The columns of one side.
struct SideColumns {
    const char* caption;
    const char* amount;
    const char* total;
    const char* kind;
};
const SideColumns kBook = {"企业项目", "企业金额", "企业合计", "企业项目编号"};
const SideColumns kBank = {"银行项目", "银行金额", "银行合计", "银行项目编号"};

void writeSide(Dataset& items, const SideColumns& c, const ItemSide& side)
{
    items.setValue(QString::fromUtf8(c.caption), side.caption);
    items.setValue(QString::fromUtf8(c.amount), side.amountText);
    items.setValue(QString::fromUtf8(c.total), side.total);
    items.setValue(QString::fromUtf8(c.kind), side.kind);
}
}  // namespace

qint64 WriteItem(Dataset& items, qint64 rowId, const ItemRow& item, const QString& unit, const QString& account,
                 int year, int month)
{
    // A new item takes the proposed number, or the statement's next when
    // another cashier stored that one meanwhile.
    BooksWrite write({{QStringLiteral("银行余额调节表")}, unit, {account}, {{year, month}}, {}});
    if (rowId < 0) {
        LockItemNumbers(unit, account, year, month);
        items.append();
        items.setValue(QStringLiteral("项目编号"), std::max(item.number, NextItemNumber(unit, account, year, month)));
        items.setValue(QStringLiteral("单位名称"), unit);
        items.setValue(QStringLiteral("科目名称"), account);
        items.setValue(QStringLiteral("年"), year);
        items.setValue(QStringLiteral("月"), month);
        writeSide(items, kBook, item.book);
        writeSide(items, kBank, item.bank);
        items.post();
    } else {
        // The item given, wherever the list's cursor stands.
        QVariantList values;
        for (const ItemSide* side : {&item.book, &item.bank})
            values << side->caption << side->amountText << side->total << side->kind;
        QSqlQuery q = RunQuery(QStringLiteral("update 银行余额调节表 set 企业项目 = ?, 企业金额 = ?, 企业合计 = ?, 企业项目编号 = ?,"
                                              " 银行项目 = ?, 银行金额 = ?, 银行合计 = ?, 银行项目编号 = ? where rowid = ?"),
                               values << rowId);
        if (q.numRowsAffected() != 1)
            throw DbError(QStringLiteral("要更改的项目已不存在"));
    }
    const qint64 written = rowId < 0 ? items.bookmark().rowid : rowId;
    write.notice().rows << written;
    write.commit();
    return written;
}

void LockItemNumbers(const QString& unit, const QString& account, int year, int month)
{
    LockNumbering(QStringLiteral("银行余额调节表/%1/%2/%3/%4").arg(unit, account).arg(year).arg(month));
}

QStringList BookItemCaptions()
{
    return {QStringLiteral("企业银行存款日记账余额"), QStringLiteral("加：银行已收、企业未收款"),
            QStringLiteral("减：银行已付，企业未付款"), QString()};
}

QStringList BankItemCaptions()
{
    return {QStringLiteral("银行对账单余额"), QStringLiteral("加：企业已收、银行未收款"),
            QStringLiteral("减：企业已付、银行未付款"), QString()};
}

ItemSide MakeItemSide(const QStringList& captions, int kind, double amount)
{
    ItemSide side;
    side.kind = (kind >= BalanceItem && kind <= LessItem) ? kind : EmptyItem;
    side.caption = captions.value(side.kind);
    if (side.kind == EmptyItem)
        return side;  // whatever was typed counts for nothing
    const double stored = StoredAmount(amount);
    side.amountText = FormatFloat(QStringLiteral("#,###,###,##0.00"), stored);
    side.total = side.kind == LessItem ? -stored : stored;
    if (side.total == 0)
        side.total = 0;  // never -0
    return side;
}

QString TypedItemAmount(double total)
{
    // Rounded to cents first: a money field reads two decimals at most.
    return ShownNumber(FromCents(std::llabs(ToCents(total))));
}

int NextItemNumber(const QString& unit, const QString& account, int year, int month)
{
    return NextNumber(QStringLiteral("select max(项目编号) from 银行余额调节表 where 单位名称 = :unit"
                                     " and 科目名称 = :account and 年 = :year and 月 = :month"),
                      {{QStringLiteral("unit"), unit},
                       {QStringLiteral("account"), account},
                       {QStringLiteral("year"), year},
                       {QStringLiteral("month"), month}});
}
