// Times bank statements against the journal: one account's months from
// January 2023 on (twelve, or --months) with about 20,000 journal entries a
// year and a statement file of about 20,000 lines a year (GBK CSV, a title
// row and a total row): the journal's entries, some a few days later (a few
// in the next month), and fees and interest that the journal books from the
// statement.
//
// Measured, once each on a fresh book made from the schema in a temporary
// folder: reading the file into lines, importing them (one transaction),
// matching the months in order (the first and the last month, and the
// first and last twelve, each with SQLite's pages touched), reading the
// sixth month before the last and making its reconciliation items (June of
// the last year), and importing the same file again (every line skipped).
// Run with --months 12 and --months 60: matching and the items should cost
// the same in the fifth year as in the first.
//
// --schema names another db/schema.sql (with its upgrades/ beside it), to
// run a build of an earlier version on the books it made.
//
//   bench_bank_statements [--lines N] [--months N] [--schema FILE]
#include "BenchSupport.h"
#include "CreateDatabase.h"
#include "bank_statements/StatementFile.h"
#include "bank_statements/StatementImport.h"
#include "bank_statements/StatementMatching.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

namespace {
const QString kUnit = QStringLiteral("单位01");
const QString kAccount = QStringLiteral("工行");

struct Money {
    QDate date;
    qint64 cents;  // + in, − out
    QString summary;
};

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 20000, months = 12;
    QString schema = QStringLiteral(SGB_SCHEMA);
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines") && i + 1 < args.size())
            lines = std::max(100, args[++i].toInt());
        else if (args[i] == QLatin1String("--months") && i + 1 < args.size())
            months = std::clamp(args[++i].toInt(), 7, 120);
        else if (args[i] == QLatin1String("--schema") && i + 1 < args.size())
            schema = args[++i];
        else
            die(QStringLiteral("usage: bench_bank_statements [--lines N] [--months N] [--schema FILE]"));
    }
    lines = int(qint64(lines) * months / 12);  // --lines is a year's
    const QDate firstDay(2023, 1, 1), endDay = firstDay.addMonths(months);
    const qint64 spanDays = firstDay.daysTo(endDay);
    QTemporaryDir dir;
    QString error;
    if (!CreateDatabase(dir.filePath(QStringLiteral("songguobu.db")), schema, &error))
        die(error);
    BenchStart(dir.path(), {IDYES, nullptr, true});
    St.UnitName = kUnit;

    // The journal from January 2023: an opening balance, then entries spread over the days.
    const char* const summaries[] = {"收到货款", "支付工资", "报销差旅费", "支付电费", "收到租金", "购买办公用品", "支付货款"};
    QRandomGenerator random(20231231);
    QVector<Money> journal;
    qint64 balance = 500000000;  // 5,000,000.00 brought forward
    const int entries = lines * 96 / 100;
    for (int i = 0; i < entries; ++i) {
        const QDate date = firstDay.addDays(qint64(i) * spanDays / entries);
        qint64 cents = qint64(random.bounded(100, 5000000));
        const bool in = random.bounded(2) == 0 || balance < cents;
        balance += in ? cents : -cents;
        journal << Money{date, in ? cents : -cents, QString::fromUtf8(summaries[random.bounded(7)])};
    }
    // The bank's statement: every entry, a quarter of them 1 to 3 days later
    // (within their month), 6 in 100 1 to 5 days later whatever the month
    // (a cheque written at the month's end clears in the next), and fees and
    // interest, which the cashier books from the statement on their day. So
    // every item clears within days, and what stays outstanding at a month's
    // end is about as much in the fifth year as in the first.
    QVector<Money> bank;
    for (const Money& m : journal) {
        QDate date = m.date;
        if (random.bounded(100) < 6)
            date = date.addDays(random.bounded(1, 6));
        else if (random.bounded(4) == 0)
            date = std::min(date.addDays(random.bounded(1, 4)), QDate(date.year(), date.month(), date.daysInMonth()));
        bank << Money{date, m.cents, m.summary};
    }
    while (bank.size() < lines) {
        const QDate date = firstDay.addDays(random.bounded(int(spanDays)));
        const Money fee{date, random.bounded(2) ? qint64(random.bounded(1, 500)) : -qint64(random.bounded(100, 2000)),
                        QStringLiteral("手续费")};
        bank << fee;
        journal << fee;
    }
    std::stable_sort(journal.begin(), journal.end(), [](const Money& a, const Money& b) { return a.date < b.date; });
    {
        Transaction t(DataModule1->ADOC);
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        q.prepare(QStringLiteral("insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 日期, 凭证编号, 摘要, 借方, 贷方, 方向)"
                                 " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '借')"));
        auto add = [&](const QDate& d, int voucher, qint64 cents, const QString& summary) {
            for (const QVariant& v : QVariantList{kUnit, kAccount, d.year(), d.month(), d.day(), d.toString(Qt::ISODate),
                                                  voucher, summary, cents > 0 ? QVariant(FromCents(cents)) : QVariant(),
                                                  cents < 0 ? QVariant(FromCents(-cents)) : QVariant()})
                q.addBindValue(v);
            if (!q.exec())
                die(q.lastError().text());
        };
        add(QDate(2022, 12, 31), 1, 500000000, QStringLiteral("上年结转"));
        int voucher = 0, month = 0;
        for (const Money& m : journal) {
            const int entryMonth = m.date.year() * 100 + m.date.month();
            voucher = entryMonth == month ? voucher + 1 : 1;
            month = entryMonth;
            add(m.date, voucher, m.cents, m.summary);
        }
        t.commit();
    }

    std::stable_sort(bank.begin(), bank.end(), [](const Money& a, const Money& b) { return a.date < b.date; });
    QString csv = QStringLiteral("中国工商银行 对帐单\n交易日期,摘要,借方发生额,贷方发生额,余额,对方户名,流水号\n");
    qint64 running = 500000000;
    for (int i = 0; i < bank.size(); ++i) {
        const Money& m = bank.at(i);
        running += m.cents;
        csv += QStringLiteral("%1,%2,\"%3\",\"%4\",\"%5\",对方%6,S%7\n")
                   .arg(m.date.toString(Qt::ISODate), m.summary,
                        m.cents < 0 ? FormatCents(QStringLiteral("#,###,###,##0.00"), -m.cents) : QString(),
                        m.cents > 0 ? FormatCents(QStringLiteral("#,###,###,##0.00"), m.cents) : QString(),
                        FormatCents(QStringLiteral("#,###,###,##0.00"), running))
                   .arg(i % 97)
                   .arg(i, 6, 10, QLatin1Char('0'));
    }
    csv += QStringLiteral("合计,,,,,,\n");
    const QString file = dir.filePath(QStringLiteral("2023.csv"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            die(QStringLiteral("cannot write the statement"));
        QStringEncoder gbk("GB18030");
        f.write(gbk(csv));
    }
    std::printf("journal: %lld entries of %s/%s in %d months from 2023-01; statement: %lld lines, %lld bytes (GBK CSV)\n",
                qint64(journal.size()), qPrintable(kUnit), qPrintable(kAccount), months, qint64(bank.size()),
                qint64(QFileInfo(file).size()));

    QElapsedTimer t;
    t.start();
    const StatementTable table = ReadStatementFile(file);
    const double readMs = msSince(t);
    t.restart();
    const StatementLines read = ReadStatementLines(table, GuessMapping(table));
    const bool gap = FindBalanceBreak(read.lines).has_value();
    const double linesMs = msSince(t);
    if (!read.error.isEmpty())
        die(QStringLiteral("the statement does not read: ") + read.error);
    if (gap) {
        const BalanceBreak b = *FindBalanceBreak(read.lines);
        die(QStringLiteral("the statement's balance breaks at line %1: %2, not %3")
                .arg(read.lines.at(b.index).sourceRow)
                .arg(b.foundCents)
                .arg(b.expectedCents));
    }
    t.restart();
    const ImportCount imported = ImportStatementLines(kUnit, kAccount, read.lines);
    const double importMs = msSince(t);
    const PageCounter pages;
    int matched = 0;
    QVector<Sample> monthly;
    t.restart();
    for (int i = 0; i < months; ++i) {
        const QDate m = firstDay.addMonths(i);
        monthly << measure(pages, [&] { matched += MatchMonth(kUnit, kAccount, m.year(), m.month(), 5); });
    }
    const double matchMs = msSince(t);
    const QDate itemsMonth = firstDay.addMonths(months - 7);
    ReconciliationFigures figures;
    const Sample items = measure(pages, [&] {
        figures = FiguresOf(LoadMonth(kUnit, kAccount, itemsMonth.year(), itemsMonth.month()));
        WriteReconciliationItems(kUnit, kAccount, itemsMonth.year(), itemsMonth.month(), figures);
    });
    t.restart();
    const ImportCount again = ImportStatementLines(kUnit, kAccount, read.lines);
    const double againMs = msSince(t);

    auto span = [&](int from, int to) {  // months [from, to): summed
        Sample sum;
        for (int i = from; i < to; ++i) {
            sum.ms += monthly.at(i).ms;
            sum.cpuMs += monthly.at(i).cpuMs;
            sum.pagesHit += monthly.at(i).pagesHit;
            sum.pagesRead += monthly.at(i).pagesRead;
        }
        return sum;
    };
    auto show = [](const char* what, const Sample& s, int n) {
        std::printf("%-32s %8.1f ms %8.1f ms cpu %9d pages\n", what, s.ms / n, s.cpuMs / n, (s.pagesHit + s.pagesRead) / n);
    };
    std::printf("read the file (decode, CSV)      %8.1f ms  %lld rows\n", readMs, qint64(table.rows.size()));
    std::printf("lines and balance check          %8.1f ms  %lld lines\n", linesMs, qint64(read.lines.size()));
    std::printf("import (one transaction)         %8.1f ms  %d imported, %d skipped\n", importMs, imported.imported,
                imported.skipped);
    std::printf("match the %d months              %8.1f ms  %d of %lld lines matched\n", months, matchMs, matched,
                qint64(read.lines.size()));
    show("  the first month", span(0, 1), 1);
    show("  the last month", span(months - 1, months), 1);
    show("  a month of the first twelve", span(0, 12), 12);
    show("  a month of the last twelve", span(months - 12, months), 12);
    show(qPrintable(QStringLiteral("items of %1 (load, write)").arg(itemsMonth.toString(QStringLiteral("yyyy-MM")))), items, 1);
    std::printf("  adjusted %s / %s\n", qPrintable(FormatCents(QStringLiteral("#,###,###,##0.00"), figures.adjustedBookCents())),
                qPrintable(FormatCents(QStringLiteral("#,###,###,##0.00"), figures.adjustedBankCents())));
    std::printf("import again (all skipped)       %8.1f ms  %d imported, %d skipped\n", againMs, again.imported,
                again.skipped);
    std::printf("peak memory %ld kB\n", peakKilobytes());
    return 0;
}
