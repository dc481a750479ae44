#include "ReconciliationItems.h"

#include "core/Data_base.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <cstdlib>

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
