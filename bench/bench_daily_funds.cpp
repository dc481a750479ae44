// Times the daily funds report (资金日报表) of one unit (单位01, or --unit) on
// a book on disk (see make_book): DailyFundsOf, the figures of every account
// of the unit, for one day and for a whole year, next to a bare SQL sum over
// the same rows (each account's rows of the span summed from the index by
// unit, account and day, which holds the amounts: no balance, no count of
// entries by day of the month), and next to each account's balance before
// the span summed from every earlier row, as a report without the month
// totals would have to.
//
//   day    2024-06-14, a day of the measured account's last worked month
//   year   2023-01-01 to 2023-12-31
//
// For each: the median wall and processor time and the pages touched (found
// in SQLite's cache or read) over N runs after one not counted, and the rows
// of the span. The book is only read.
//
//   bench_daily_funds <folder> [--reps N] [--unit 单位02]

#include "BenchSupport.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "daily_funds/DailyFunds.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "shell/Startup.h"

#include <QDate>
#include <QSqlQuery>
#include <cstdio>

namespace {

QStringList accountsOf(const QString& unit)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare(QStringLiteral("select 科目名称 from 日记帐菜单 where 单位名称 = ?"));
    q.addBindValue(unit);
    if (!q.exec())
        die(QStringLiteral("cannot read the accounts"));
    QStringList accounts;
    while (q.next())
        accounts << q.value(0).toString();
    return accounts;
}

// One statement per account of the unit, given the account and the day(s);
// every row it selects is read.
qint64 perAccount(const QString& unit, const QString& sql, const QStringList& days)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    if (!q.prepare(sql))
        die(QStringLiteral("cannot prepare ") + sql);
    qint64 rows = 0;
    for (const QString& account : accountsOf(unit)) {
        q.addBindValue(unit);
        q.addBindValue(account);
        for (const QString& day : days)
            q.addBindValue(day);
        if (!q.exec())
            die(QStringLiteral("cannot run ") + sql);
        while (q.next())
            ++rows;
    }
    return rows;
}

// The span's rows of each account summed, read from the index by unit,
// account and day alone (ix_日记帐_余额 holds the amounts): the floor.
qint64 bareSum(const QString& unit, const QDate& from, const QDate& to)
{
    return perAccount(unit,
                      QStringLiteral("select sum(借方), sum(借方 <> 0), sum(贷方), sum(贷方 <> 0) from 日记帐"
                                     " where 单位名称 = ? and 科目名称 = ? and 日期 between ? and ?"),
                      {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
}

// Each account's balance before the span from every earlier row, through the same index.
qint64 historySum(const QString& unit, const QDate& from)
{
    return perAccount(unit,
                      QStringLiteral("select sum(coalesce(借方, 0) - coalesce(贷方, 0)) from 日记帐"
                                     " where 单位名称 = ? and 科目名称 = ? and 日期 < ?"),
                      {from.toString(Qt::ISODate)});
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: bench_daily_funds <folder> [--reps N] [--unit name]\n");
        return 2;
    }
    int reps = 31;
    QString unit = QStringLiteral("单位01");
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reps") && i + 1 < args.size())
            reps = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--unit") && i + 1 < args.size())
            unit = args[++i];
        else
            die(QStringLiteral("unknown argument ") + args[i]);
    }
    BenchStart(args.first());
    St.UnitName = unit;

    std::printf("book %s/songguobu.db: %lld rows, %s %lld of them; SQLite %s\n", qPrintable(args.first()),
                scalar(QStringLiteral("select count(*) from 日记帐")).toLongLong(), qPrintable(unit),
                scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ?"), {unit}).toLongLong(),
                qPrintable(scalar(QStringLiteral("select sqlite_version()")).toString()));

    struct Span {
        const char* key;
        QDate from, to;
    };
    const Span spans[] = {{"day", QDate(2024, 6, 14), QDate(2024, 6, 14)},
                          {"year", QDate(2023, 1, 1), QDate(2023, 12, 31)}};
    const PageCounter pages;
    auto run = [&](const char* key, const char* what, const std::function<qint64()>& action) {
        std::vector<Sample> runs;
        qint64 result = 0;
        for (int i = 0; i <= reps; ++i) {
            const Sample sample = measure(pages, [&] { result = action(); });
            if (i > 0)
                runs.push_back(sample);
        }
        std::printf("%-5s %-34s median %9.3f ms | cpu %9.3f ms | pages %7.0f | %lld\n", key, what,
                    medianOf(runs, [](const Sample& r) { return r.ms; }),
                    medianOf(runs, [](const Sample& r) { return r.cpuMs; }),
                    medianOf(runs, [](const Sample& r) { return double(r.pagesHit + r.pagesRead); }), result);
    };
    for (const Span& s : spans) {
        const qint64 rows = scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ? and 日期 between ? and ?"),
                                   {unit, s.from.toString(QStringLiteral("yyyy-MM-dd")),
                                    s.to.toString(QStringLiteral("yyyy-MM-dd"))})
                                .toLongLong();
        std::printf("%-5s %s to %s: %lld rows of %s\n", s.key, qPrintable(s.from.toString(Qt::ISODate)),
                    qPrintable(s.to.toString(Qt::ISODate)), rows, qPrintable(unit));
        run(s.key, "report (DailyFundsOf), accounts", [&] {
            qint64 lines = 0;
            for (const DailyFundsCurrency& c : DailyFundsOf(unit, s.from, s.to))
                lines += c.lines.size();
            return lines;
        });
        run(s.key, "bare sum of the span's rows", [&] { return bareSum(unit, s.from, s.to); });
        run(s.key, "balances from every earlier row", [&] { return historySum(unit, s.from); });
    }
    std::printf("peak_kb peak memory %ld kB\n", peakKilobytes());
    return 0;
}
