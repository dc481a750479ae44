#include "core/Balances.h"

#include "core/DataModule.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

qint64 BalanceBeforeMonthCents(const QString& unit, const QString& account, int year, int month)
{
    return ScalarOf(QStringLiteral("select coalesce(sum(借方分 - 贷方分), 0) from 日记帐月计"
                                   " where 单位名称 = :unit and 科目名称 = :account"
                                   " and (年 < :year or (年 = :year and 月 < :month))"),
                    {{QStringLiteral("unit"), unit},
                     {QStringLiteral("account"), account},
                     {QStringLiteral("year"), year},
                     {QStringLiteral("month"), month}})
        .toLongLong();
}

qint64 BalanceBeforeDayCents(const QString& unit, const QString& account, const QDate& day)
{
    qint64 cents = BalanceBeforeMonthCents(unit, account, day.year(), day.month());
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC, false));
    ReadRowsOnce(q);
    if (!q.prepare(QStringLiteral("select 借方, 贷方 from 日记帐 where 单位名称 = :unit and 科目名称 = :account"
                                  " and 日期 >= :first and 日期 < :day")))
        ThrowQueryError(q);
    q.bindValue(QStringLiteral(":unit"), unit);
    q.bindValue(QStringLiteral(":account"), account);
    q.bindValue(QStringLiteral(":first"), QDate(day.year(), day.month(), 1).toString(QStringLiteral("yyyy-MM-dd")));
    q.bindValue(QStringLiteral(":day"), day.toString(QStringLiteral("yyyy-MM-dd")));
    if (!q.exec())
        ThrowQueryError(q);
    while (q.next())
        cents += ToCents(q.value(0)) - ToCents(q.value(1));
    if (q.lastError().isValid())
        ThrowQueryError(q);
    return cents;
}
