// Times what the program's row writer costs to add one entry after the last
// of the month of 单位01/工行 (AppendEntry: the balance-free write itself, in
// its own transaction, with what the month totals' triggers do for it), on a
// book on disk (see make_book). Compare a book whose worked month holds 40
// entries with one made with --worked 4000: the write should not grow with
// the month. The check of balances and the reload of the journal window,
// which read the month, are not part of it (bench_journal's save has them).
//
//   append    AppendEntry of a receipt under the month's next voucher number
//
// Each entry added is deleted again (not timed), so the month keeps its size.
//
//   bench_append <folder> [--at end|middle] [--reps N]
//
// --at end works in June 2024, --at middle in June 2019.

#include "BenchSupport.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "shell/Startup.h"

#include <QDate>
#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: bench_append <folder> [--at end|middle] [--reps N]\n");
        return 2;
    }
    int reps = 31;
    QString at = QStringLiteral("end");
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--at") && i + 1 < args.size())
            at = args[++i];
        else if (args[i] == QLatin1String("--reps") && i + 1 < args.size())
            reps = std::max(1, args[++i].toInt());
        else
            die(QStringLiteral("unknown argument ") + args[i]);
    }
    if (at != QLatin1String("end") && at != QLatin1String("middle"))
        die(QStringLiteral("--at takes end or middle"));
    BenchStart(args.first());

    const QString unit = QStringLiteral("单位01"), account = QStringLiteral("工行");
    const QDate day = at == QLatin1String("end") ? QDate(2024, 6, 15) : QDate(2019, 6, 15);
    const QVariantList month{unit, account, day.year(), day.month()};
    const qint64 size = scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ?"),
                               month)
                            .toLongLong();
    std::printf("book %s/songguobu.db: %lld rows; %s/%s %s holds %lld entries; journal_mode %s, synchronous %s\n",
                qPrintable(args.first()), scalar(QStringLiteral("select count(*) from 日记帐")).toLongLong(),
                qPrintable(unit), qPrintable(account), qPrintable(day.toString(QStringLiteral("yyyy-MM"))), size,
                qPrintable(scalar(QStringLiteral("pragma journal_mode")).toString()),
                qPrintable(scalar(QStringLiteral("pragma synchronous")).toString()));

    JournalRow row;
    row.unit = unit;
    row.account = account;
    row.year = day.year();
    row.month = day.month();
    row.day = day.day();
    row.date = day;
    row.summary = QStringLiteral("收到货款");
    row.debitCents = 125000;
    row.direction = QStringLiteral("借");
    row.operatorName = QStringLiteral("石头人");

    const PageCounter pages;
    std::vector<Sample> runs;
    for (int i = 0; i <= reps; ++i) {
        row.voucher = NextVoucherNumber(unit, account, day.year(), day.month());
        qint64 rowid = 0;
        const Sample s = measure(pages, [&] { rowid = AppendEntry(row, std::nullopt); });
        if (i > 0)
            runs.push_back(s);
        Transaction t(DataModule1->ADOC);
        Dataset& remove = *DataModule1->SqlUpdate;
        remove.setSql(QStringLiteral("delete from 日记帐 where rowid = :rowid"));
        remove.setParam(QStringLiteral("rowid"), rowid);
        remove.execSql();
        t.commit();
    }
    std::printf("%-8s %-40s median %8.3f ms | cpu %8.3f ms | pages touched %5.0f, written %4.0f | n %zu\n", "append",
                qPrintable(QStringLiteral("add after the last of %1 entries").arg(size)),
                medianOf(runs, [](const Sample& r) { return r.ms; }),
                medianOf(runs, [](const Sample& r) { return r.cpuMs; }),
                medianOf(runs, [](const Sample& r) { return double(r.pagesHit + r.pagesRead); }),
                medianOf(runs, [](const Sample& r) { return double(r.pagesWritten); }), runs.size());
    if (scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ?"), month)
            .toLongLong()
        != size)
        die(QStringLiteral("the month did not keep its size"));
    return 0;
}
