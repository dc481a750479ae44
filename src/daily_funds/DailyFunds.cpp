#include "DailyFunds.h"

#include "core/DataModule.h"
#include "platform/Dataset.h"

#include <QCollator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

namespace {

// One account's figures: the month totals before the span's first month,
// then the rows of the span's months, each placed before the first day (-1),
// in the span (0) or after the last day (1). The rows are read from
// ix_日记帐_月 alone (unit, account, year, month, voucher number, day and
// amounts); amounts in whole cents as the month totals count them.
const char* kAccountFigures =
    "select (select coalesce(sum(借方分 - 贷方分), 0) from 日记帐月计"
    "         where 单位名称 = :unit and 科目名称 = :account and (年, 月) < (:fromYear, :fromMonth)),"
    "       coalesce(sum(case when place < 0 then debit - credit end), 0),"
    "       coalesce(sum(case when place = 0 then debit end), 0),"
    "       count(case when place = 0 and debit <> 0 then 1 end),"
    "       coalesce(sum(case when place = 0 then credit end), 0),"
    "       count(case when place = 0 and credit <> 0 then 1 end)"
    "  from (select cast(round(coalesce(借方, 0) * 100) as bigint) as debit,"
    "               cast(round(coalesce(贷方, 0) * 100) as bigint) as credit,"
    "               case when (年, 月, coalesce(日, 0)) < (:fromYear, :fromMonth, :fromDay) then -1"
    "                    when (年, 月, coalesce(日, 0)) > (:toYear, :toMonth, :toDay) then 1"
    "                    else 0 end as place"
    "          from 日记帐"
    "         where 单位名称 = :unit and 科目名称 = :account"
    "           and (年, 月) >= (:fromYear, :fromMonth) and (年, 月) <= (:toYear, :toMonth)) as rows_of_span";

int classRank(const QString& cls)
{
    if (cls == QStringLiteral("现金"))
        return 0;
    if (cls == QStringLiteral("基本户"))
        return 1;
    if (cls == QStringLiteral("银行"))
        return 2;
    return 3;
}

// 人民币 first, then the other currencies in Chinese order, none last.
bool currencyBefore(const QString& a, const QString& b)
{
    auto rank = [](const QString& c) { return c == QStringLiteral("人民币") ? 0 : c.isEmpty() ? 2 : 1; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    return ChineseBefore(a, b);
}

}  // namespace

bool ChineseBefore(const QString& a, const QString& b)
{
    static const QCollator chinese(QLocale(QLocale::Chinese, QLocale::China));
    const int order = chinese.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

QVector<DailyFundsCurrency> DailyFundsOf(const QString& unit, const QDate& from, const QDate& to)
{
    const QSqlDatabase db = QSqlDatabase::database(DataModule1->ADOC, false);
    QVector<DailyFundsLine> lines;
    {
        QSqlQuery accounts(db);
        ReadRowsOnce(accounts);
        if (!accounts.prepare(QStringLiteral("select 科目名称, 分类, 币种 from 日记帐菜单 where 单位名称 = :unit"
                                             " order by rowid")))
            ThrowQueryError(accounts);
        accounts.bindValue(QStringLiteral(":unit"), unit);
        if (!accounts.exec())
            ThrowQueryError(accounts);
        while (accounts.next()) {
            DailyFundsLine line;
            line.account = accounts.value(0).toString();
            line.cls = accounts.value(1).toString();
            line.currency = accounts.value(2).toString();
            lines << line;
        }
    }

    QSqlQuery figures(db);
    ReadRowsOnce(figures);
    if (!figures.prepare(QString::fromUtf8(kAccountFigures)))
        ThrowQueryError(figures);
    for (DailyFundsLine& line : lines) {
        figures.bindValue(QStringLiteral(":unit"), unit);
        figures.bindValue(QStringLiteral(":account"), line.account);
        figures.bindValue(QStringLiteral(":fromYear"), from.year());
        figures.bindValue(QStringLiteral(":fromMonth"), from.month());
        figures.bindValue(QStringLiteral(":fromDay"), from.day());
        figures.bindValue(QStringLiteral(":toYear"), to.year());
        figures.bindValue(QStringLiteral(":toMonth"), to.month());
        figures.bindValue(QStringLiteral(":toDay"), to.day());
        if (!figures.exec() || !figures.next())
            ThrowQueryError(figures);
        line.openingCents = figures.value(0).toLongLong() + figures.value(1).toLongLong();
        line.receiptCents = figures.value(2).toLongLong();
        line.receipts = figures.value(3).toLongLong();
        line.paymentCents = figures.value(4).toLongLong();
        line.payments = figures.value(5).toLongLong();
        figures.finish();
    }

    std::stable_sort(lines.begin(), lines.end(), [](const DailyFundsLine& a, const DailyFundsLine& b) {
        if (a.currency != b.currency)
            return currencyBefore(a.currency, b.currency);
        if (classRank(a.cls) != classRank(b.cls))
            return classRank(a.cls) < classRank(b.cls);
        return ChineseBefore(a.account, b.account);
    });

    QVector<DailyFundsCurrency> currencies;
    for (const DailyFundsLine& line : lines) {
        if (currencies.isEmpty() || currencies.last().currency != line.currency) {
            DailyFundsCurrency group;
            group.currency = line.currency;
            group.total.currency = line.currency;
            currencies << group;
        }
        DailyFundsCurrency& group = currencies.last();
        group.lines << line;
        group.total.openingCents += line.openingCents;
        group.total.receiptCents += line.receiptCents;
        group.total.receipts += line.receipts;
        group.total.paymentCents += line.paymentCents;
        group.total.payments += line.payments;
    }
    return currencies;
}
