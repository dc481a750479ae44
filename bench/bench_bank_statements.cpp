// Times a year of bank statements against the journal: one account's 2023
// with about 20,000 journal entries and a statement file of about 20,000
// lines (GBK CSV, a title row and a total row), of which most are the
// journal's entries, some a few days later, plus lines only the bank has
// (fees, interest) and entries only the journal has.
//
// Measured, once each on a fresh book made from the schema in a temporary
// folder: reading the file into lines, importing them (one transaction),
// matching the twelve months, reading one month and making its
// reconciliation items, and importing the same file again (every line
// skipped).
//
//   bench_bank_statements [--lines N]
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
    int lines = 20000;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines") && i + 1 < args.size())
            lines = std::max(100, args[++i].toInt());
        else
            die(QStringLiteral("usage: bench_bank_statements [--lines N]"));
    }
    QTemporaryDir dir;
    QString error;
    if (!CreateDatabase(dir.filePath(QStringLiteral("songguobu.db")), QStringLiteral(SGB_SCHEMA), &error))
        die(error);
    BenchStart(dir.path(), {IDYES, nullptr, true});
    St.UnitName = kUnit;

    // The journal of 2023: an opening balance, then entries spread over the days.
    const char* const summaries[] = {"收到货款", "支付工资", "报销差旅费", "支付电费", "收到租金", "购买办公用品", "支付货款"};
    QRandomGenerator random(20231231);
    QVector<Money> journal;
    qint64 balance = 500000000;  // 5,000,000.00 brought forward
    const int entries = lines * 96 / 100;
    for (int i = 0; i < entries; ++i) {
        const QDate date = QDate(2023, 1, 1).addDays(qint64(i) * 365 / entries);
        qint64 cents = qint64(random.bounded(100, 5000000));
        const bool in = random.bounded(2) == 0 || balance < cents;
        balance += in ? cents : -cents;
        journal << Money{date, in ? cents : -cents, QString::fromUtf8(summaries[random.bounded(7)])};
    }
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
            voucher = m.date.month() == month ? voucher + 1 : 1;
            month = m.date.month();
            add(m.date, voucher, m.cents, m.summary);
        }
        t.commit();
    }

    // The bank's statement: 94 in 100 entries, a quarter of them 1 to 3 days
    // later (within their month), and fees and interest only the bank has.
    QVector<Money> bank;
    for (const Money& m : journal) {
        if (random.bounded(100) < 6)
            continue;
        QDate date = m.date;
        if (random.bounded(4) == 0)
            date = std::min(date.addDays(random.bounded(1, 4)), QDate(date.year(), date.month(), date.daysInMonth()));
        bank << Money{date, m.cents, m.summary};
    }
    while (bank.size() < lines) {
        const QDate date = QDate(2023, 1, 1).addDays(random.bounded(365));
        bank << Money{date, random.bounded(2) ? qint64(random.bounded(1, 500)) : -qint64(random.bounded(100, 2000)),
                      QStringLiteral("手续费")};
    }
    std::stable_sort(bank.begin(), bank.end(), [](const Money& a, const Money& b) { return a.date < b.date; });
    QString csv = QStringLiteral("中国工商银行 对帐单 2023年\n交易日期,摘要,借方发生额,贷方发生额,余额,对方户名,流水号\n");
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
    std::printf("journal: %lld entries of %s/%s in 2023; statement: %lld lines, %lld bytes (GBK CSV)\n",
                qint64(journal.size()), qPrintable(kUnit), qPrintable(kAccount), qint64(bank.size()),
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
    t.restart();
    int matched = 0;
    for (int month = 1; month <= 12; ++month)
        matched += MatchMonth(kUnit, kAccount, 2023, month, 5);
    const double matchMs = msSince(t);
    t.restart();
    const ReconciliationFigures figures = FiguresOf(LoadMonth(kUnit, kAccount, 2023, 6));
    WriteReconciliationItems(kUnit, kAccount, 2023, 6, figures);
    const double itemsMs = msSince(t);
    t.restart();
    const ImportCount again = ImportStatementLines(kUnit, kAccount, read.lines);
    const double againMs = msSince(t);

    std::printf("read the file (decode, CSV)      %8.1f ms  %lld rows\n", readMs, qint64(table.rows.size()));
    std::printf("lines and balance check          %8.1f ms  %lld lines\n", linesMs, qint64(read.lines.size()));
    std::printf("import (one transaction)         %8.1f ms  %d imported, %d skipped\n", importMs, imported.imported,
                imported.skipped);
    std::printf("match the 12 months              %8.1f ms  %d of %lld lines matched\n", matchMs, matched,
                qint64(read.lines.size()));
    std::printf("June's items (load, write)       %8.1f ms  adjusted %s / %s\n", itemsMs,
                qPrintable(FormatCents(QStringLiteral("#,###,###,##0.00"), figures.adjustedBookCents())),
                qPrintable(FormatCents(QStringLiteral("#,###,###,##0.00"), figures.adjustedBankCents())));
    std::printf("import again (all skipped)       %8.1f ms  %d imported, %d skipped\n", againMs, again.imported,
                again.skipped);
    std::printf("peak memory %ld kB\n", peakKilobytes());
    return 0;
}
