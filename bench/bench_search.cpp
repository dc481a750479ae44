// Times the journal search (查找) of one unit (单位01, or --unit) on a book on
// disk (see make_book; the unit's size is what is compared: books made with
// --units 1, e.g. 10,000 and 1,000,000 rows, or the two units of one book
// made with --units 2 and most of its rows in 单位01/工行): the statement the
// dialog runs (FillSearchResult, the rows found written into the search's
// result table), without the report.
//
//   voucher   one voucher number over the whole history
//   amount    one receipt amount over the whole history
//   span      twenty days that hold only the rows put there
//   day       one day of the book as it was made: what it finds grows with
//             the unit, shown for the cost of a row found
//
// So that the selective searches find the same rows in every book, the
// benchmark first adds 20 entries to the unit's 工行 with a voucher number and an
// amount no made entry has, spread over the ten years, and 20 entries on the
// days 2025-03-01 to 2025-03-20, after the book's history. Run it on a copy
// of the book (run_totals.sh does). For each search: the median wall and
// processor time, the pages touched (found in SQLite's cache or read), the
// rows found and the plan SQLite chose.
//
//   bench_search <folder> [--reps N] [--unit 单位02]

#include "BenchSupport.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalRows.h"
#include "journal_print/JournalSearch.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "shell/Startup.h"

#include <QDate>
#include <QSqlQuery>
#include <cstdio>

namespace {

QString searchedUnit = QStringLiteral("单位01");
const int kPlanted = 20;
const int kPlantedVoucher = 99999;
const qint64 kPlantedCents = 987654321;  // 9,876,543.21: above every made amount

JournalRow entry(const QDate& date, int voucher, double debit)
{
    JournalRow row;
    row.unit = searchedUnit;
    row.account = QStringLiteral("工行");
    row.year = date.year();
    row.month = date.month();
    row.day = date.day();
    row.date = date;
    row.voucher = voucher;
    row.summary = QStringLiteral("收到货款");
    row.debitCents = ToCents(debit);
    row.direction = QStringLiteral("借");
    row.category = QStringLiteral("收款凭证");
    row.method = QStringLiteral("电汇");
    row.operatorName = QStringLiteral("石头人");
    return row;
}

void plant()
{
    Transaction t(DataModule1->ADOC);
    for (int i = 0; i < kPlanted; ++i) {
        AppendJournalRow(entry(QDate(2015, 1, 15).addMonths(6 * i), kPlantedVoucher, FromCents(kPlantedCents)));
        AppendJournalRow(entry(QDate(2025, 3, 1 + i), i + 1, 100));
    }
    t.commit();
}

// SQLite's plan for the search, on one line.
QString planOf(const SearchCriteria& criteria)
{
    const SearchStatement s = SearchStatementFor(criteria);
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    if (!q.prepare(QStringLiteral("explain query plan ") + s.sql))
        die(QStringLiteral("cannot explain the search"));
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    QStringList steps;
    if (q.exec())
        while (q.next())
            steps << q.value(3).toString();
    return steps.join(QStringLiteral("; "));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: bench_search <folder> [--reps N] [--unit name]\n");
        return 2;
    }
    int reps = 31;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reps") && i + 1 < args.size())
            reps = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--unit") && i + 1 < args.size())
            searchedUnit = args[++i];
        else
            die(QStringLiteral("unknown argument ") + args[i]);
    }
    BenchStart(args.first());
    St.Operator = QStringLiteral("石头人");
    St.UnitName = searchedUnit;
    plant();

    std::printf("book %s/songguobu.db: %lld rows, %s %lld of them; SQLite %s\n", qPrintable(args.first()),
                scalar(QStringLiteral("select count(*) from 日记帐")).toLongLong(), qPrintable(searchedUnit),
                scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ?"), {searchedUnit}).toLongLong(),
                qPrintable(scalar(QStringLiteral("select sqlite_version()")).toString()));

    SearchCriteria whole;
    whole.unit = searchedUnit;
    whole.from = QDate(2015, 1, 1);
    whole.to = QDate(2025, 12, 31);
    SearchCriteria voucher = whole, amount = whole, span = whole, day = whole;
    voucher.voucher = kPlantedVoucher;
    amount.debitCents = kPlantedCents;
    span.from = QDate(2025, 3, 1);
    span.to = QDate(2025, 3, 20);
    day.from = day.to = QDate(2019, 6, 3);
    struct Search {
        const char* key;
        const char* what;
        SearchCriteria criteria;
    };
    const Search searches[] = {
        {"voucher", "one voucher number, ten years", voucher},
        {"amount", "one receipt amount, ten years", amount},
        {"span", "twenty days of planted rows", span},
        {"day", "one day of the book", day},
    };

    const PageCounter pages;
    for (const Search& s : searches) {
        std::vector<Sample> runs;
        int found = 0;
        for (int i = 0; i <= reps; ++i) {
            const Sample sample = measure(pages, [&] {
                found = FillSearchResult(DataModule1->ADOC, s.criteria);
                DropSearchResult(DataModule1->ADOC);
            });
            if (i > 0)
                runs.push_back(sample);
        }
        std::printf("%-8s %-32s median %8.3f ms | cpu %8.3f ms | pages %6.0f | found %6d | %s\n", s.key, s.what,
                    medianOf(runs, [](const Sample& r) { return r.ms; }),
                    medianOf(runs, [](const Sample& r) { return r.cpuMs; }),
                    medianOf(runs, [](const Sample& r) { return double(r.pagesHit + r.pagesRead); }), found,
                    qPrintable(planOf(s.criteria)));
    }
    std::printf("peak_kb  peak memory after the searches %ld kB\n", peakKilobytes());
    return 0;
}
