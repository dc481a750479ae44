#include "JournalRules.h"

#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "core/SqlDialect.h"
#include "platform/Dataset.h"

namespace {

// The account's month totals; `where` adds the months wanted.
const char* kTotals = "select coalesce(sum(借方分 - 贷方分), 0) from 日记帐月计"
                      " where 单位名称 = :unit and 科目名称 = :account";

void bindAccount(Dataset& q, const QString& unit, const QString& account)
{
    q.setParam(QStringLiteral("unit"), unit);
    q.setParam(QStringLiteral("account"), account);
}

qint64 scalarCents(Dataset& q)
{
    q.open();
    const qint64 cents = q.value(0).toLongLong();
    q.close();
    return cents;
}

void bindMonth(Dataset& q, const QString& unit, const QString& account, int year, int month)
{
    bindAccount(q, unit, account);
    q.setParam(QStringLiteral("year"), year);
    q.setParam(QStringLiteral("month"), month);
}

// The month's rows as the journal counts them: days 1 to the month's last day.
const char* kMonthRows = " where 单位名称 = :unit and 科目名称 = :account and 年 = :year and 月 = :month"
                         " and 日 between 1 and :lastDay";

void bindMonthDays(Dataset& q, const QString& unit, const QString& account, int year, int month)
{
    bindMonth(q, unit, account, year, month);
    q.setParam(QStringLiteral("lastDay"), DaysInMonthText(QDate(year, month, 1)).toInt());
}

void shiftVouchers(const QString& unit, const QString& account, int year, int month, int voucher, const char* shift)
{
    Dataset& q = *DataModule1->SqlUpdate;
    q.setSql(QStringLiteral("update 日记帐 set 凭证编号 = 凭证编号 %1").arg(QLatin1String(shift))
             + QString::fromUtf8(kMonthRows) + QStringLiteral(" and 凭证编号 %1 :voucher")
                                                  .arg(QLatin1String(shift[0] == '-' ? ">" : ">=")));
    bindMonthDays(q, unit, account, year, month);
    q.setParam(QStringLiteral("voucher"), voucher);
    q.execSql();
}

QVector<qint64> netsOf(const QVector<MonthEntry>& entries)
{
    QVector<qint64> nets;
    nets.reserve(entries.size() + 1);
    for (const MonthEntry& e : entries)
        nets << e.netCents;
    return nets;
}

}  // namespace

namespace {
// The month's rows from its highest voucher number down, by the index of
// the month and number: the first is found at the cost of one entry,
// however many the month holds.
const char* kFromLastVoucher = " order by 凭证编号 desc limit 1";

QVariantMap monthDays(const QString& unit, const QString& account, int year, int month)
{
    return {{QStringLiteral("unit"), unit},
            {QStringLiteral("account"), account},
            {QStringLiteral("year"), year},
            {QStringLiteral("month"), month},
            {QStringLiteral("lastDay"), DaysInMonthText(QDate(year, month, 1)).toInt()}};
}
}  // namespace

int NextVoucherNumber(const QString& unit, const QString& account, int year, int month)
{
    // What max(凭证编号) gives, read from the top of the index.
    return ScalarOf(QStringLiteral("select 凭证编号 from 日记帐") + QString::fromUtf8(kMonthRows)
                        + QStringLiteral(" and 凭证编号 is not null") + QString::fromUtf8(kFromLastVoucher),
                    monthDays(unit, account, year, month))
               .toInt()
        + 1;
}

bool MonthClosed(const QString& unit, const QString& account, int year, int month)
{
    // Closing marks every entry of the month and reopening clears every
    // mark, and no write goes into a closed month: the last entry tells.
    return ScalarOf(QStringLiteral("select 结帐 from 日记帐") + QString::fromUtf8(kMonthRows)
                        + QString::fromUtf8(kFromLastVoucher),
                    monthDays(unit, account, year, month))
        .toBool();
}

qint64 AccountBalanceCents(const QString& unit, const QString& account)
{
    Dataset& q = *DataModule1->Other2;
    q.setSql(QString::fromUtf8(kTotals));
    bindAccount(q, unit, account);
    return scalarCents(q);
}

qint64 BalanceBeforeCents(const QString& unit, const QString& account, int year, int month, int voucher)
{
    qint64 cents = BalanceBeforeMonthCents(unit, account, year, month);
    for (const MonthEntry& e : MonthEntries(unit, account, year, month))
        if (e.voucher < voucher)
            cents += e.netCents;
    return cents;
}

QString DirectionFor(qint64 balanceCents)
{
    return balanceCents > 0 ? QStringLiteral("借") : QStringLiteral("贷");
}

QVector<MonthEntry> MonthEntries(const QString& unit, const QString& account, int year, int month)
{
    Dataset& q = *DataModule1->Other2;
    q.setSql(QStringLiteral("select rowid, 凭证编号, %1 - %2 from 日记帐"
                            " where 单位名称 = :unit and 科目名称 = :account and 年 = :year and 月 = :month"
                            " order by 凭证编号 nulls first, rowid")
                 .arg(CentsOf(QStringLiteral("借方")), CentsOf(QStringLiteral("贷方"))));
    bindMonth(q, unit, account, year, month);
    q.open();
    QVector<MonthEntry> entries;
    entries.reserve(q.recordCount());
    for (int i = 0; i < q.recordCount(); ++i)
        entries.push_back({q.valueAt(i, 0).toLongLong(), q.valueAt(i, 1).toInt(), q.valueAt(i, 2).toLongLong()});
    q.close();
    return entries;
}

bool RunningBalancesHold(const QString& unit, const QString& account, int year, int month,
                         const QVector<qint64>& monthNets, int from)
{
    qint64 balance = BalanceBeforeMonthCents(unit, account, year, month);
    for (int i = 0; i < monthNets.size(); ++i) {
        balance += monthNets[i];
        if (i >= from && balance < 0)
            return false;
    }
    // Every later month: its lowest point, then its end.
    Dataset& q = *DataModule1->Other2;
    q.setSql(QStringLiteral("select 借方分 - 贷方分, 最低分 from 日记帐月计 where 单位名称 = :unit and 科目名称 = :account"
                            " and (年 > :year or (年 = :year and 月 > :month)) order by 年, 月"));
    bindMonth(q, unit, account, year, month);
    q.open();
    bool holds = true;
    for (int i = 0; i < q.recordCount() && holds; ++i) {
        holds = balance + q.valueAt(i, 1).toLongLong() >= 0;
        balance += q.valueAt(i, 0).toLongLong();
    }
    q.close();
    return holds;
}

bool AddKeepsBalances(const QString& unit, const QString& account, int year, int month, qint64 netCents)
{
    // The new entry follows the month's last, whose balances it leaves as
    // they are: the month's totals tell where it starts, without its rows.
    Dataset& q = *DataModule1->Other2;
    q.setSql(QString::fromUtf8(kTotals) + QStringLiteral(" and 年 = :year and 月 = :month"));
    bindMonth(q, unit, account, year, month);
    const qint64 monthNet = scalarCents(q);
    return RunningBalancesHold(unit, account, year, month, {monthNet, netCents}, 1);
}

bool ChangeKeepsBalances(const QString& unit, const QString& account, int year, int month, qint64 rowid,
                         qint64 netCents)
{
    QVector<MonthEntry> entries = MonthEntries(unit, account, year, month);
    int from = int(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].rowid == rowid) {
            entries[i].netCents = netCents;
            from = i;
        }
    return RunningBalancesHold(unit, account, year, month, netsOf(entries), from);
}

bool InsertKeepsBalances(const QString& unit, const QString& account, int year, int month, int voucher,
                         qint64 netCents)
{
    const QVector<MonthEntry> entries = MonthEntries(unit, account, year, month);
    QVector<qint64> nets;
    int from = -1;
    for (const MonthEntry& e : entries) {
        if (from < 0 && e.voucher >= voucher) {
            from = int(nets.size());
            nets << netCents;
        }
        nets << e.netCents;
    }
    if (from < 0) {
        from = int(nets.size());
        nets << netCents;
    }
    return RunningBalancesHold(unit, account, year, month, nets, from);
}

bool DeletionKeepsBalances(const QString& unit, const QString& account, qint64 rowid)
{
    Dataset& q = *DataModule1->Other2;
    q.setSql(QStringLiteral("select 年, 月 from 日记帐 where rowid = :rowid"));
    q.setParam(QStringLiteral("rowid"), rowid);
    q.open();
    if (q.isEmpty()) {
        q.close();
        return true;  // nothing to delete
    }
    const int year = q.value(0).toInt();
    const int month = q.value(1).toInt();
    q.close();
    QVector<qint64> nets;
    int from = -1;
    for (const MonthEntry& e : MonthEntries(unit, account, year, month)) {
        if (e.rowid == rowid)
            from = int(nets.size());
        else
            nets << e.netCents;
    }
    return RunningBalancesHold(unit, account, year, month, nets, from < 0 ? int(nets.size()) : from);
}

void CloseVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher)
{
    shiftVouchers(unit, account, year, month, voucher, "- 1");
}

void OpenVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher)
{
    shiftVouchers(unit, account, year, month, voucher, "+ 1");
}

// The mark changes no amount and no place, so the month totals' triggers do
// not fire for it: the statement needs no bulk path.
void MarkMonthClosed(int year, int month, bool closed)
{
    RetriedOnDeadlock([&] {
        // Every unit's month: the write names no unit.
        BooksWrite write({{QStringLiteral("日记帐")}, QString(), {}, {{year, month}}, {}});
        LockMonthForClosing(year, month);
        // Only the rows not yet so: a row rewritten as it was costs the server a new version with
        // an entry in every index of the journal, and closing a month again rewrites none.
        const int mark = closed ? 1 : 0;
        RunQuery(QStringLiteral("update 日记帐 set 结帐 = ? where 年 = ? and 月 = ? and 结帐 <> ?"), {mark, year, month, mark});
        write.commit();
    });
}
