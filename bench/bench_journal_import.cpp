// Times 导入日记帐 of a large journal kept in Excel against the bulk load of
// the same rows alone: a .xlsx of N lines (by default 100,000: a year of a
// busy account, dates as text, 凭证字号, 借方, 贷方, 余额 and a 本月合计 row
// under each month), written by libxlsxwriter.
//
// Measured on a fresh book made from the schema in a temporary folder:
// reading the file into cells; reading the lines and making the plan (what
// the preview shows once the file is read); writing the plan (one
// transaction, bulk path); and, into another account of a second fresh
// book, the bulk load of the same rows alone (BulkJournalLoad and one
// prepared insert per row). The peak memory of the process after each step.
//
//   bench_journal_import [--lines N]
#include "BenchSupport.h"
#include "CreateDatabase.h"
#include "bank_statements/StatementFile.h"
#include "core/BulkJournalLoad.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal_import/JournalImport.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <xlsxwriter.h>

namespace {
const QString kUnit = QStringLiteral("单位01");
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void openBook(const QString& folder)
{
    QString error;
    if (!CreateDatabase(folder + QStringLiteral("/songguobu.db"), QStringLiteral(SGB_SCHEMA), &error))
        die(error);
    SetProgramFolder(folder);
    delete DataModule1;
    if (!TDataModule1::Create())
        die(QStringLiteral("cannot open the book"));
    scalar(QStringLiteral("insert into 日记帐菜单 (单位名称, 科目名称, 分类) values (?, '现金', '现金') returning 1"), {kUnit});
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 100000;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines") && i + 1 < args.size())
            lines = std::max(100, args[++i].toInt());
        else
            die(QStringLiteral("usage: bench_journal_import [--lines N]"));
    }
    SetMessageBoxHandler([](const QString& text, const QString&, int) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return int(IDYES);
    });
    SetBeepHandler([] {});
    St.UnitName = kUnit;

    QTemporaryDir dir, other;
    const QString path = dir.filePath(QStringLiteral("现金日记账.xlsx"));
    {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        const char* titles[] = {"日期", "凭证字号", "摘要", "借方", "贷方", "余额"};
        for (int c = 0; c < 6; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
        const char* const summaries[] = {"收到货款", "支付工资", "报销差旅费", "支付电费", "收到租金", "购买办公用品"};
        lxw_row_t r = 1;
        worksheet_write_string(sheet, r, 0, "2023-01-01", nullptr);
        worksheet_write_string(sheet, r, 2, "上年结转", nullptr);
        qint64 balance = 100000000;
        worksheet_write_number(sheet, r++, 5, FromCents(balance), nullptr);
        int month = 1, voucher = 0;
        qint64 in = 0, out = 0;
        auto monthTotal = [&] {
            worksheet_write_string(sheet, r, 2, "本月合计", nullptr);
            worksheet_write_number(sheet, r, 3, FromCents(in), nullptr);
            worksheet_write_number(sheet, r, 4, FromCents(out), nullptr);
            worksheet_write_number(sheet, r++, 5, FromCents(balance), nullptr);
            in = out = 0;
        };
        for (int i = 0; i < lines; ++i) {
            const QDate date = QDate(2023, 1, 1).addDays(qint64(i) * 365 / lines);
            if (date.month() != month) {
                monthTotal();
                month = date.month();
                voucher = 0;
            }
            const qint64 cents = 100 + (qint64(i) * 7919) % 500000;
            const bool receipt = i % 2 == 0 || balance < cents;
            balance += receipt ? cents : -cents;
            (receipt ? in : out) += cents;
            worksheet_write_string(sheet, r, 0, date.toString(Qt::ISODate).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, r, 1, QStringLiteral("记-%1").arg(++voucher).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, r, 2, summaries[i % 6], nullptr);
            worksheet_write_number(sheet, r, receipt ? 3 : 4, FromCents(cents), nullptr);
            worksheet_write_number(sheet, r++, 5, FromCents(balance), nullptr);
        }
        monthTotal();
        if (workbook_close(book) != LXW_NO_ERROR)
            die(QStringLiteral("cannot write the workbook"));
    }
    std::printf("file: %d lines, %.1f MB .xlsx\n", lines, double(QFileInfo(path).size()) / 1e6);
    const long before = peakKilobytes();

    openBook(dir.path());
    QElapsedTimer clock;
    clock.start();
    const StatementTable table = ReadStatementFile(path);
    if (!table.error.isEmpty())
        die(table.error);
    const double readMs = msSince(clock);
    const long readPeak = peakKilobytes();
    clock.restart();
    const JournalMapping mapping = GuessJournalMapping(table);
    const JournalLines read = ReadJournalTable(table, mapping);
    const JournalPlan plan = PlanJournalImport(read, ReadBookState(kUnit, QStringLiteral("现金"), read.entries));
    const double planMs = msSince(clock);
    if (plan.blocked())
        die(QStringLiteral("the plan is blocked: ") + ProblemText(plan.problems.first()));
    clock.restart();
    const int written = WriteJournalImport(kUnit, QStringLiteral("现金"), plan, QStringLiteral("石头人"));
    const double writeMs = msSince(clock);
    const long importPeak = peakKilobytes();

    // The same rows through the bulk load alone, into a second fresh book.
    QVector<ImportedEntry> rows;
    if (plan.openingEntry)
        rows << *plan.openingEntry;
    rows += plan.entries;
    openBook(other.path());
    clock.restart();
    {
        BulkJournalLoad bulk(DataModule1->ADOC);
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        q.prepare(QStringLiteral("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 凭证分类, 结算方式, 操作员, 备注,"
                                 " 单位名称, 科目名称, 结帐, 年, 日期) values (?, ?, ?, ?, ?, ?, '借', '', '', '石头人', '',"
                                 " ?, '现金', 0, ?, ?)"));
        for (const ImportedEntry& e : std::as_const(rows)) {
            const QVariant values[] = {e.date.month(), e.date.day(), e.voucher, e.summary,
                                       StoredAmount(FromCents(e.debitCents)), StoredAmount(FromCents(e.creditCents)),
                                       kUnit, e.date.year(), e.date.toString(Qt::ISODate)};
            for (int i = 0; i < 9; ++i)
                q.bindValue(i, values[i]);
            if (!q.exec())
                die(q.lastError().text());
        }
        bulk.finish();
    }
    const double bulkMs = msSince(clock);

    const double importMs = readMs + planMs + writeMs;
    std::printf("read the .xlsx:          %9.0f ms   peak %6ld MB (before reading %ld MB)\n", readMs, readPeak / 1024,
                before / 1024);
    std::printf("lines and plan (preview): %8.0f ms   %d entries, %d total rows, %lld months\n", planMs, written,
                plan.totalRows, qlonglong(plan.months.size()));
    std::printf("write (one transaction): %9.0f ms   peak %6ld MB\n", writeMs, importPeak / 1024);
    std::printf("import in all:           %9.0f ms\n", importMs);
    std::printf("bulk load alone:         %9.0f ms\n", bulkMs);
    std::printf("import / bulk load:      %9.2f\n", importMs / bulkMs);
    return 0;
}
