#include "JournalRules.h"

#include "platform/Dataset.h"
#include "core/Data_base.h"
#include "core/Global.h"

namespace {

// Sums in whole cents, so that 0.10 + 0.20 - 0.30 is exactly 0.
const char* kSums = "select coalesce(sum(cast(round(借方 * 100) as integer)), 0) as 合计借方,"
                    " coalesce(sum(cast(round(贷方 * 100) as integer)), 0) as 合计贷方 from 日记帐 ";

qint64 sumCents(Dataset& q)
{
    q.open();
    const qint64 cents = q.value(QStringLiteral("合计借方")).toLongLong() - q.value(QStringLiteral("合计贷方")).toLongLong();
    q.close();
    return cents;
}

void bindMonth(Dataset& q, const QString& unit, const QString& account, int year, int month)
{
    q.setParam(QStringLiteral("unit"), unit);
    q.setParam(QStringLiteral("account"), account);
    q.setParam(QStringLiteral("year"), year);
    q.setParam(QStringLiteral("month"), month);
    q.setParam(QStringLiteral("lastDay"), DaysInMonthText(QDate(year, month, 1)).toInt());
}

// The month's rows as the journal counts them: days 1 to the month's last day.
const char* kMonthRows = " where 单位名称 = :unit and 科目名称 = :account and 年 = :year and 月 = :month"
                         " and 日 between 1 and :lastDay";

void shiftVouchers(const QString& unit, const QString& account, int year, int month, int voucher, const char* shift)
{
    Dataset& q = *DataModule1->SqlUpdate;
    q.setSql(QStringLiteral("update 日记帐 set 凭证编号 = 凭证编号 %1").arg(QLatin1String(shift))
             + QString::fromUtf8(kMonthRows) + QStringLiteral(" and 凭证编号 %1 :voucher")
                                                  .arg(QLatin1String(shift[0] == '-' ? ">" : ">=")));
    bindMonth(q, unit, account, year, month);
    q.setParam(QStringLiteral("voucher"), voucher);
    q.execSql();
}

}  // namespace

int NextVoucherNumber(const QString& unit, const QString& account, int year, int month)
{
    Dataset& q = *DataModule1->Other2;
    q.setSql(QStringLiteral("select max(凭证编号) as 最大编号 from 日记帐") + QString::fromUtf8(kMonthRows));
    bindMonth(q, unit, account, year, month);
    q.open();
    const int highest = q.value(0).toInt();
    q.close();
    return highest + 1;
}

qint64 AccountBalanceCents(const QString& unit, const QString& account)
{
    Dataset& q = *DataModule1->Other2;
    q.setSql(QString::fromUtf8(kSums) + QStringLiteral("where 单位名称 = :unit and 科目名称 = :account"));
    q.setParam(QStringLiteral("unit"), unit);
    q.setParam(QStringLiteral("account"), account);
    return sumCents(q);
}

qint64 BalanceBeforeCents(const QString& unit, const QString& account, int year, int month, int voucher)
{
    Dataset& q = *DataModule1->Other2;
    q.setSql(QString::fromUtf8(kSums) + QStringLiteral("where 单位名称 = :unit and 科目名称 = :account and 日期 < :start"));
    q.setParam(QStringLiteral("unit"), unit);
    q.setParam(QStringLiteral("account"), account);
    q.setParam(QStringLiteral("start"), QDate(year, month, 1));
    qint64 cents = sumCents(q);
    q.setSql(QString::fromUtf8(kSums) + QStringLiteral("where 单位名称 = :unit and 科目名称 = :account"
                                                   " and 年 = :year and 月 = :month and 凭证编号 < :voucher"));
    q.setParam(QStringLiteral("unit"), unit);
    q.setParam(QStringLiteral("account"), account);
    q.setParam(QStringLiteral("year"), year);
    q.setParam(QStringLiteral("month"), month);
    q.setParam(QStringLiteral("voucher"), voucher);
    return cents + sumCents(q);
}

QString DirectionFor(qint64 balanceCents)
{
    return balanceCents > 0 ? QStringLiteral("借") : QStringLiteral("贷");
}

bool DeletionKeepsBalances(const QString& unit, const QString& account, qint64 rowid)
{
    Dataset& q = *DataModule1->Other2;
    q.setSql(QStringLiteral("select rowid as 行号, cast(round(coalesce(借方, 0) * 100) as integer)"
                            " - cast(round(coalesce(贷方, 0) * 100) as integer) as 发生额 from 日记帐"
                            " where 单位名称 = :unit and 科目名称 = :account order by 年, 月, 凭证编号"));
    q.setParam(QStringLiteral("unit"), unit);
    q.setParam(QStringLiteral("account"), account);
    q.open();
    qint64 balance = 0;
    bool after = false;
    bool keeps = true;
    for (int i = 0; i < q.recordCount() && keeps; ++i) {
        if (q.valueAt(i, 0).toLongLong() == rowid) {
            after = true;
            continue;
        }
        balance += q.valueAt(i, 1).toLongLong();
        keeps = !after || balance >= 0;
    }
    q.close();
    return keeps && balance >= 0;
}

void CloseVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher)
{
    shiftVouchers(unit, account, year, month, voucher, "- 1");
}

void OpenVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher)
{
    shiftVouchers(unit, account, year, month, voucher, "+ 1");
}
