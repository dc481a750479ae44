// 导入日记帐: the templates cashiers keep their journals in, written by other
// programs than this one (libxlsxwriter, gnumeric's ssconvert, iconv), read,
// checked line by line and written into the book entry by entry.
//
// Cases: templateIsReadAndWritten (a cash journal with 上年结转, 本月合计,
// 本年累计, 过次页 and 承前页 under a "2024年" title; a bank export with one
// signed amount and real date cells, as .xlsx and as .xls; a GBK CSV with
// 年/月/日 columns), everyProblemByLine, bookSideProblems,
// appendsAfterLastEntry, changedMeanwhileWritesNothing, killedImport,
// fromTheJournalWindow (the button, the column dialog, the preview, back
// and 导入; the columns kept for the account), blockedPreviewRefuses,
// badFilesRefused (damaged, too long, two encodings), oneBadLineAtTheEnd,
// besideAnotherCashier (server books: a cashier writing another account).

#include "JournalFixture.h"
#include "Person.h"
#include "TestSupport.h"
#include "journal/JournalRows.h"
#include "journal/JournalWindow.h"
#include "journal_import/JournalImportDialogs.h"
#include "platform/MsgBox.h"
#include "bank_statements/StatementFile.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal_import/JournalImport.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/Format.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTableWidget>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>

namespace {

const QString kUnit = QStringLiteral("青石工作组");

// A cash journal as the paper-style Excel templates lay it out.
bool writeCashTemplate(const QString& path)
{
    lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "现金日记账");
    worksheet_write_string(sheet, 0, 0, "现金日记账", nullptr);
    worksheet_merge_range(sheet, 1, 0, 1, 1, "2024年", nullptr);
    const char* titles[] = {"凭证字号", "摘要", "借方", "贷方", "借或贷", "余额"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c + 2), titles[c], nullptr);
    worksheet_write_string(sheet, 2, 0, "月", nullptr);
    worksheet_write_string(sheet, 2, 1, "日", nullptr);
    struct Line {
        int month, day;
        const char *voucher, *summary;
        double debit, credit, balance;
    };
    const Line lines[] = {
        {1, 1, "", "上年结转", 0, 0, 5000},
        {1, 5, "现收-1", "收到货款", 1200, 0, 6200},
        {0, 8, "现付-2", "购办公用品", 0, 300.5, 5899.5},
        {1, 20, "现付-3", "报销差旅费", 0, 899.5, 5000},
        {0, 0, "", "本月合计", 1200, 1200, 5000},
        {0, 0, "", "本年累计", 1200, 1200, 5000},
        {2, 3, "现收-1", "提现", 2000, 0, 7000},
        {0, 0, "", "过次页", 2000, 0, 7000},
        {0, 0, "", "承前页", 2000, 0, 7000},
        {2, 18, "现付-2", "付运费", 0, 150.25, 6849.75},
        {0, 0, "", "本月合计", 2000, 150.25, 6849.75},
        {0, 0, "", "本年累计", 3200, 1350.25, 6849.75},
    };
    lxw_row_t r = 3;
    for (const Line& l : lines) {
        if (l.month)
            worksheet_write_number(sheet, r, 0, l.month, nullptr);
        if (l.day)
            worksheet_write_number(sheet, r, 1, l.day, nullptr);
        worksheet_write_string(sheet, r, 2, l.voucher, nullptr);
        worksheet_write_string(sheet, r, 3, l.summary, nullptr);
        if (l.debit)
            worksheet_write_number(sheet, r, 4, l.debit, nullptr);
        if (l.credit)
            worksheet_write_number(sheet, r, 5, l.credit, nullptr);
        worksheet_write_string(sheet, r, 6, "借", nullptr);
        worksheet_write_number(sheet, r, 7, l.balance, nullptr);
        ++r;
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// A bank's export: one signed amount, real date cells, the balance.
bool writeBankExport(const QString& path)
{
    lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* titles[] = {"交易日期", "摘要", "交易金额", "余额", "对方户名"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
    struct Line {
        int month, day;
        const char* summary;
        double amount, balance;
    };
    const Line lines[] = {{3, 1, "期初余额", 0, 20000},
                          {3, 2, "货款", 15000, 35000},
                          {3, 2, "手续费", -12.5, 34987.5},
                          {3, 31, "付材料款", -30000, 4987.5},
                          {4, 1, "利息", 8.31, 4995.81}};
    lxw_row_t r = 1;
    for (const Line& l : lines) {
        lxw_datetime when = {2024, uint8_t(l.month), uint8_t(l.day), 0, 0, 0};
        worksheet_write_datetime(sheet, r, 0, &when, date);
        worksheet_write_string(sheet, r, 1, l.summary, nullptr);
        if (l.amount)
            worksheet_write_number(sheet, r, 2, l.amount, nullptr);
        worksheet_write_number(sheet, r, 3, l.balance, nullptr);
        worksheet_write_string(sheet, r, 4, "某某公司", nullptr);
        ++r;
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// Text written in GBK by iconv, as a Chinese Windows program saves CSV.
bool writeGbk(const QString& path, const QString& text)
{
    QProcess iconv;
    iconv.setStandardOutputFile(path);
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("GBK")});
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    return iconv.waitForFinished(10000) && iconv.exitCode() == 0;
}

bool writeUtf8(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}

JournalPlan planOf(const QString& path, const QString& account, JournalLines* read = nullptr)
{
    const StatementTable table = ReadStatementFile(path);
    if (!table.error.isEmpty())
        qFatal("%s", qPrintable(table.error));
    const JournalMapping mapping = GuessJournalMapping(table);
    const JournalLines lines = ReadJournalTable(table, mapping);
    if (read)
        *read = lines;
    return PlanJournalImport(lines, ReadBookState(kUnit, account, lines.entries));
}

QString problemsOf(const JournalPlan& plan)
{
    QStringList texts;
    for (const JournalProblem& p : plan.problems)
        texts << ProblemText(p);
    return texts.join('\n');
}

// The account's entries as written: date, number, summary, amounts, direction.
QString entriesOf(JournalBooks& books, const QString& account)
{
    return books.joined(QStringLiteral("select 日期, 年, 月, 日, 凭证编号, 摘要, cast(round(借方 * 100) as integer),"
                                       " cast(round(贷方 * 100) as integer), 方向, 操作员 from 日记帐"
                                       " where 单位名称 = ? and 科目名称 = ? order by 年, 月, 凭证编号"),
                        {kUnit, account}, QStringLiteral("|"));
}

QString monthTotalsOf(JournalBooks& books, const QString& account)
{
    return books.joined(QStringLiteral("select 年, 月, 借方分, 贷方分 from 日记帐月计 where 单位名称 = ? and 科目名称 = ?"
                                       " order by 年, 月"),
                        {kUnit, account}, QStringLiteral("|"));
}

QString writeCsvLines(const QDir& dir, int lines)
{
    QString text = QStringLiteral("日期,凭证号,摘要,借方,贷方\n2024-01-01,,期初余额,1000.00,\n");
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("2024-%1-%2,,第%3笔,%4,\n")
                    .arg(1 + i * 12 / lines, 2, 10, QChar('0'))
                    .arg(1 + i % 28, 2, 10, QChar('0'))
                    .arg(i)
                    .arg(i % 7 + 1);
    const QString path = dir.filePath(QStringLiteral("大.csv"));
    writeUtf8(path, text);
    return path;
}

}  // namespace

class TestJournalImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetXlsReader(QStringLiteral(SGB_BIN_DIR "/XlsCellReader")); }
    void templateIsReadAndWritten_data();
    void templateIsReadAndWritten();
    void everyProblemByLine();
    void bookSideProblems();
    void appendsAfterLastEntry();
    void changedMeanwhileWritesNothing();
    void killedImport();
    void fromTheJournalWindow();
    void blockedPreviewRefuses();
    void badFilesRefused_data();
    void badFilesRefused();
    void oneBadLineAtTheEnd();
    void besideAnotherCashier();
};

void TestJournalImport::templateIsReadAndWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("totals");
    QTest::newRow("现金日记账 xlsx")
        << "cash"
        << "共 6 笔凭证，2 个月；期初余额 5,000.00；合计、累计、过次页、承前页 6 行已核对，不导入；"
           "凭证编号沿用文件里的编号（第一个月的期初余额为 1 号，其后顺延）。"
        << "2024-01-01,2024,1,1,1,期初余额,500000,0,借,石头人|2024-01-05,2024,1,5,2,收到货款,120000,0,借,石头人|"
           "2024-01-08,2024,1,8,3,购办公用品,0,30050,借,石头人|2024-01-20,2024,1,20,4,报销差旅费,0,89950,借,石头人|"
           "2024-02-03,2024,2,3,1,提现,200000,0,借,石头人|2024-02-18,2024,2,18,2,付运费,0,15025,借,石头人"
        << "2024,1,620000,120000|2024,2,200000,15025";
    const QString bank = "2024-03-01,2024,3,1,1,期初余额,2000000,0,借,石头人|2024-03-02,2024,3,2,2,货款,1500000,0,借,石头人|"
                         "2024-03-02,2024,3,2,3,手续费,0,1250,借,石头人|2024-03-31,2024,3,31,4,付材料款,0,3000000,借,石头人|"
                         "2024-04-01,2024,4,1,1,利息,831,0,借,石头人";
    const QString bankSummary = "共 5 笔凭证，2 个月；期初余额 20,000.00；文件里的凭证编号不是每月从 1 起连续的，按日期重新编号。";
    QTest::newRow("银行导出 xlsx") << "bank" << bankSummary << bank << "2024,3,3500000,3001250|2024,4,831,0";
    QTest::newRow("银行导出 xls (ssconvert)") << "bank-xls" << bankSummary << bank << "2024,3,3500000,3001250|2024,4,831,0";
    QTest::newRow("GBK csv 年月日")
        << "gbk"
        << "共 4 笔凭证，2 个月；期初余额 10,000.00；合计、累计、过次页、承前页 1 行已核对，不导入；凭证编号沿用文件里的编号（第一个月的期初余额为 1 号，其后顺延）。"
        << "2024-03-01,2024,3,1,1,期初余额,1000000,0,借,石头人|2024-03-05,2024,3,5,2,收房租,300000,0,借,石头人|"
           "2024-03-09,2024,3,9,3,付电费,0,51230,借,石头人|2024-04-02,2024,4,2,1,付工资,0,800000,借,石头人"
        << "2024,3,1300000,51230|2024,4,0,800000";
}

void TestJournalImport::templateIsReadAndWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, summary);
    QFETCH(QString, entries);
    QFETCH(QString, totals);
    QTemporaryDir dir;
    QString path;
    if (kind == "cash") {
        path = dir.filePath("现金日记账.xlsx");
        QVERIFY(writeCashTemplate(path));
    } else if (kind.startsWith("bank")) {
        path = dir.filePath("bank.xlsx");
        QVERIFY(writeBankExport(path));
        if (kind == "bank-xls") {
            const QString xls = dir.filePath("bank.xls");
            QCOMPARE(QProcess::execute("ssconvert", {"--export-type=Gnumeric_Excel:excel_biff8", path, xls}), 0);
            path = xls;
        }
    } else {
        path = dir.filePath("银行.csv");
        QVERIFY(writeGbk(path, "单位：青石工作组,,,,,,,\n年,月,日,凭证号,摘要,收入,支出,余额\n"
                               "2024,3,1,,期初余额,,,\"10,000.00\"\n2024,3,5,记1,收房租,\"3,000.00\",,\"13,000.00\"\n"
                               "2024,3,9,记2,付电费,,512.30,\"12,487.70\"\n,,,,本月合计,\"3,000.00\",512.30,\"12,487.70\"\n"
                               "2024,4,2,记1,付工资,,\"8,000.00\",\"4,487.70\"\n"));
    }
    JournalBooks books;
    const QString account = QStringLiteral("现金");
    books.addAccount(account, QStringLiteral("现金"));
    books.addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    books.addEntry(QStringLiteral("工行"), 2024, 1, 3, 1, 800, 0);
    const JournalPlan plan = planOf(path, account);
    QVERIFY2(!plan.blocked(), qPrintable(problemsOf(plan)));
    QCOMPARE(PlanSummary(plan), summary);
    QCOMPARE(WriteJournalImport(kUnit, account, plan, QStringLiteral("石头人")), entries.count('|') + 1);
    QCOMPARE(entriesOf(books, account), entries);
    QCOMPARE(monthTotalsOf(books, account), totals);
    CompareTotalsWithRows();
    // The other account is as it was.
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 科目名称 = '工行'").toInt(), 1);
    // The month ends of the preview are the book's balances.
    for (const PlannedMonth& m : plan.months)
        QCOMPARE(m.endBalanceCents,
                 books.scalar("select cast(round(sum(借方 - 贷方) * 100) as integer) from 日记帐 where 科目名称 = ?"
                              " and 年 * 100 + 月 <= ?", {account, m.year * 100 + m.month}).toLongLong());
}

// Each kind of problem the file alone shows, with its line and column.
void TestJournalImport::everyProblemByLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("问题.csv");
    const QString longSummary(126, QChar(0x5B57));
    QVERIFY(writeUtf8(path, "日期,凭证号,摘要,借方,贷方,余额\n"
                            "2024-05-01,,期初余额,,,100.00\n"
                            "2024-05-02,1,收款,50,,150\n"
                            "2024-13-40,2,日期错,10,,160\n"
                            "2024-05-03,3,两边都有,10,5,\n"
                            "2024-05-04,4,金额错,12.3.4,,\n"
                            "2024-05-05,5,付款,,500,-350\n"
                            "2024-05-06,6,收款,1000,,999\n"
                            ",,本月合计,1,1,\n"
                            "2024-05-07,7,重复,5,,\n"
                            "2024-05-07,7,重复,5,,\n"
                            "2024-05-08,8," + longSummary + ",1,,\n"
                            "2024-05-09,9,没有金额,,,\n"
                            ",,,7,,\n"));
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    const JournalPlan plan = planOf(path, QStringLiteral("现金"));
    QVERIFY(plan.blocked());
    QCOMPARE(problemsOf(plan),
             QStringLiteral("第 4 行 A 列：“2024-13-40”不是日期\n"
                            "第 5 行 E 列：借方和贷方都有金额\n"
                            "第 6 行 D 列：借方（收入）“12.3.4”不是金额\n"
                            "第 7 行：按日期排好后，余额在这一笔之后是 -350.00，日记帐的余额不能小于零\n"
                            "第 8 行 F 列：文件的余额是 999.00，算出的余额是 650.00\n"
                            "第 9 行 C 列：“本月合计”的借方 1.00、贷方 1.00 与所合计的行不符（本月 1,050.00、500.00；本年 1,050.00、500.00）\n"
                            "第 11 行：与第 10 行完全相同，请确认不是重复\n"
                            "第 12 行 C 列：摘要有 126 个字，日记帐最多存 125 个字\n"
                            "第 13 行：这一行没有金额，不导入\n"
                            "第 14 行 A 列：这一行有金额却没有日期"));
    // The duplicate and the line without amounts are shown, not blocking.
    for (const JournalProblem& p : plan.problems)
        QCOMPARE(p.blocking, p.kind != JournalProblemKind::Duplicate && p.text != QStringLiteral("这一行没有金额，不导入"));
    bool refused = false;
    try {
        WriteJournalImport(kUnit, QStringLiteral("现金"), plan, QStringLiteral("石头人"));
    } catch (const DbError&) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 0);

    // A file that is no journal: one problem of the file as a whole.
    const QString other = dir.filePath("通讯录.csv");
    QVERIFY(writeUtf8(other, "姓名,电话\n张三,123\n"));
    const JournalPlan none = planOf(other, QStringLiteral("现金"));
    QCOMPARE(problemsOf(none), QStringLiteral("找不到借方、贷方（收入、支出）或金额所在的列，这个文件不像是日记帐。"));
}

// What the book says of the file's months: a month closed here, a month
// that already has entries of this account.
void TestJournalImport::bookSideProblems()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("六月.csv");
    QVERIFY(writeUtf8(path, "日期,摘要,借方,贷方\n2024-05-03,收款,10,\n2024-06-02,收款,20,\n2024-07-02,付款,,5\n"));
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    books.addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    books.addEntry(QStringLiteral("工行"), 2024, 6, 1, 1, 100, 0, true);
    QCOMPARE(problemsOf(planOf(path, QStringLiteral("现金"))), QStringLiteral("第 3 行：2024年6月已结帐，不能导入"));
    books.addEntry(QStringLiteral("现金"), 2024, 7, 1, 1, 100, 0);
    QCOMPARE(problemsOf(planOf(path, QStringLiteral("现金"))),
             QStringLiteral("第 2 行：本帐户最后一笔凭证是 2024年7月1日 的，导入只能接在它之后，文件却从 2024年5月3日 开始\n"
                            "第 3 行：2024年6月已结帐，不能导入"));
}

// A file that starts after the account's last entry is appended: numbers
// go on in that month, the balance goes on from the account's.
void TestJournalImport::appendsAfterLastEntry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("续.csv");
    QVERIFY(writeUtf8(path, "日期,摘要,借方,贷方,余额\n2024-02-10,承前页,,,150.00\n2024-02-15,付款,,40,110\n"
                            "2024-03-01,收款,5,,115\n"));
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    books.addEntry(QStringLiteral("现金"), 2024, 1, 5, 1, 100, 0);
    books.addEntry(QStringLiteral("现金"), 2024, 2, 10, 1, 50, 0);
    const JournalPlan plan = planOf(path, QStringLiteral("现金"));
    QVERIFY2(!plan.blocked(), qPrintable(problemsOf(plan)));
    QVERIFY(plan.appends);
    QVERIFY(!plan.openingEntry);
    QCOMPARE(WriteJournalImport(kUnit, QStringLiteral("现金"), plan, QStringLiteral("石头人")), 2);
    QCOMPARE(books.joined("select 月, 凭证编号, 摘要, 方向 from 日记帐 where 科目名称 = '现金' and 摘要 not like '第%号' order by 年, 月, 凭证编号",
                          {}, "|"),
             QStringLiteral("2,2,付款,借|3,1,收款,借"));
    CompareTotalsWithRows();

    // The same file once more: it would interleave, and its opening no longer holds.
    const JournalPlan again = planOf(path, QStringLiteral("现金"));
    QVERIFY(again.blocked());
    QVERIFY(problemsOf(again).contains(QStringLiteral("文件的期初余额是 150.00，本帐户现有余额是 115.00")));
}

// Another write of the account between the preview and 导入: nothing written.
void TestJournalImport::changedMeanwhileWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.csv");
    QVERIFY(writeUtf8(path, "日期,摘要,借方,贷方\n2024-05-03,收款,10,\n2024-05-04,付款,,10\n"));
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    const JournalPlan plan = planOf(path, QStringLiteral("现金"));
    QVERIFY(!plan.blocked());
    books.addEntry(QStringLiteral("现金"), 2024, 5, 1, 1, 1, 0);
    QString refusal;
    try {
        WriteJournalImport(kUnit, QStringLiteral("现金"), plan, QStringLiteral("石头人"));
    } catch (const DbError& e) {
        refusal = e.text();
    }
    QVERIFY(refusal.startsWith(QStringLiteral("另一位出纳刚刚改动了这个帐户的日记帐")));
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 1);
    CompareTotalsWithRows();
}

// An import killed (SIGKILL) at moments over its run: the account holds
// what it held, or the whole file with its totals.
void TestJournalImport::killedImport()
{
    QTemporaryDir dir;
    const int lines = 3000;
    const QString path = writeCsvLines(QDir(dir.path()), lines);
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    books.addEntry(QStringLiteral("现金"), 2023, 12, 1, 1, 1000, 0);
    auto run = [&](int killAfterMs) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--import", books.folder(), path});
        child.waitForStarted();
        if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
            child.kill();
            child.waitForFinished();
            return false;
        }
        child.waitForFinished(120000);
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    };
    // Killed at moments spread over the run of a whole import.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run(-1));
    const int whole = int(clock.elapsed());
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 1 + lines);  // the opening row is the first entry's balance
    books.exec("delete from 日记帐 where 年 = 2024");
    books.exec("delete from 日记帐月计 where 年 = 2024");
    QStringList seen;
    for (int k = 1; k <= 8; ++k) {
        run(whole * k / 9);
        books.openDataModule();
        const int count = books.scalar("select count(*) from 日记帐").toInt();
        QVERIFY2(count == 1 || count == 1 + lines, qPrintable(QString::number(count)));
        seen << QString::number(count);
        CompareTotalsWithRows();
        if (count > 1) {
            books.exec("delete from 日记帐 where 年 = 2024");
            books.exec("delete from 日记帐月计 where 年 = 2024");
        }
    }
    qInfo() << "rows after each kill:" << seen.join(' ');
}

// The cashier at the journal window: 导入日记帐, the columns as guessed,
// the preview, back to the columns, the preview again, 导入. The window
// shows what was written; the columns are kept for the account.
void TestJournalImport::fromTheJournalWindow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("现金日记账.xlsx");
    QVERIFY(writeCashTemplate(path));
    JournalBooks books(QDate(2024, 1, 31));
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    JournalWindow* journal = books.openJournal();
    SetOpenFileHandler([&](const QString&, const QString&) { return path; });
    Person person;
    QStringList seen;
    person.steps << [&](QDialog* d) {
        auto* columns = qobject_cast<JournalColumnDialog*>(d);
        QVERIFY(columns);
        QCOMPARE(columns->fieldBoxes[int(JournalField::Month)]->currentText(), QStringLiteral("第 1 列 月"));
        QCOMPARE(columns->fieldBoxes[int(JournalField::Balance)]->currentText(), QStringLiteral("第 8 列 余额"));
        QCOMPARE(columns->yearBox->value(), 2024);
        columns->okButton->click();
    } << [&](QDialog* d) {
        auto* preview = qobject_cast<JournalPreviewDialog*>(d);
        QVERIFY(preview);
        seen << preview->summaryBox->text() << preview->monthsView->item(1, 4)->text();
        QVERIFY(preview->importButton->isEnabled());
        if (!qEnvironmentVariableIsEmpty("SGB_SHOTS"))
            preview->grab().save(qEnvironmentVariable("SGB_SHOTS") + "/journal_import_preview.png");
        preview->backButton->click();
    } << [&](QDialog* d) {
        auto* columns = qobject_cast<JournalColumnDialog*>(d);
        QVERIFY(columns);
        if (!qEnvironmentVariableIsEmpty("SGB_SHOTS"))
            columns->grab().save(qEnvironmentVariable("SGB_SHOTS") + "/journal_import_columns.png");
        columns->okButton->click();
    } << [&](QDialog* d) { static_cast<JournalPreviewDialog*>(d)->importButton->click(); };
    journal->importButton->click();
    SetOpenFileHandler({});
    QCOMPARE(seen.value(1), QStringLiteral("6,849.75"));
    QVERIFY(seen.value(0).startsWith(QStringLiteral("共 6 笔凭证，2 个月；期初余额 5,000.00")));
    QCOMPARE(person.texts(), QStringList{QStringLiteral("导入了 6 笔凭证。")});
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 科目名称 = '现金'").toInt(), 6);
    // The window shows January as written.
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 4);
    if (!qEnvironmentVariableIsEmpty("SGB_SHOTS"))
        journal->grab().save(qEnvironmentVariable("SGB_SHOTS") + "/journal_import_window.png");
    // The columns are kept for the account, beside its statement formats.
    QStringList kept = books.joined("select 字段, 表头 from 对帐单格式 where 科目名称 = '现金' and 表头 <> ''", {}, "|").split('|');
    kept.sort();
    QStringList expected = QStringLiteral("日记帐:余额,余额|日记帐:借方,借方|日记帐:凭证编号,凭证字号|日记帐:方向,借或贷|"
                                          "日记帐:日,日|日记帐:摘要,摘要|日记帐:月,月|日记帐:贷方,贷方").split('|');
    expected.sort();
    QCOMPARE(kept, expected);
}

// A file with a problem: the preview says so and 导入 stays off; cancelled, nothing is written.
void TestJournalImport::blockedPreviewRefuses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("坏.csv");
    QVERIFY(writeUtf8(path, "日期,摘要,收入,支出\n2024-05-02,收款,50,\n2024-05-03,付款,,80\n"));
    JournalBooks books(QDate(2024, 5, 31));
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    SetOpenFileHandler([&](const QString&, const QString&) { return path; });
    Person person;
    QString problems;
    person.steps << [](QDialog* d) { static_cast<JournalColumnDialog*>(d)->okButton->click(); }
                 << [&](QDialog* d) {
                        auto* preview = static_cast<JournalPreviewDialog*>(d);
                        QVERIFY(!preview->importButton->isEnabled());
                        problems = preview->problemsView->item(0)->text();
                        preview->cancelButton->click();
                    };
    QVERIFY(!ImportJournal(nullptr, QStringLiteral("现金")));
    SetOpenFileHandler({});
    QCOMPARE(problems, QStringLiteral("第 3 行：按日期排好后，余额在这一笔之后是 -30.00，日记帐的余额不能小于零"));
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 0);
    QCOMPARE(books.scalar("select count(*) from 对帐单格式").toInt(), 0);
}

void TestJournalImport::badFilesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QByteArray damaged("PK\x03\x04");
    damaged += QByteArray(4000, '\x5a');
    QTest::newRow("损坏的工作簿") << "坏.xlsx" << damaged << "没有导入。";
    QByteArray many = QByteArray("日期,摘要,借方,贷方\n");
    const QByteArray line("2024-01-02,收款,1,\n");
    many.reserve(many.size() + line.size() * 600001);
    for (int i = 0; i < 600000; ++i)
        many += line;
    QTest::newRow("60 万行") << "大.csv" << many << "不像是日记帐，没有读。";
    const QByteArray mixed = QByteArray("\xc8\xd5\xc6\xda,\xd5\xaa\xd2\xaa,\xbd\xe8\xb7\xbd\n") + QString("2024-01-02,收款,1\n").toUtf8();
    QTest::newRow("两种编码") << "混.csv" << mixed << "没有导入。";
}

// A file that cannot be read as a journal: one message (flags 16), nothing written.
void TestJournalImport::badFilesRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    SetOpenFileHandler([&](const QString&, const QString&) { return f.fileName(); });
    Person person;
    QVERIFY(!ImportJournal(nullptr, QStringLiteral("现金")));
    SetOpenFileHandler({});
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages.at(0).text.contains(message), qPrintable(person.messages.at(0).text));
    QCOMPARE(person.messages.at(0).flags, int(MB_ICONERROR));
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 0);
}

// 100,000 good lines and one bad one at the end: the bad one is named, nothing is written.
void TestJournalImport::oneBadLineAtTheEnd()
{
    QTemporaryDir dir;
    QByteArray text("日期,摘要,借方,贷方\n");
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("2024-%1-%2,收款%4,%3,\n").arg(1 + i * 12 / 100000).arg(1 + i % 28).arg(i % 9 + 1).arg(i).toUtf8();
    text += "2024-12-31,付款,,1O.00\n";
    const QString path = dir.filePath("长.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    const JournalPlan plan = planOf(path, QStringLiteral("现金"));
    QCOMPARE(plan.entries.size(), 100000);
    QCOMPARE(problemsOf(plan), QStringLiteral("第 100002 行 D 列：贷方（支出）“1O.00”不是金额"));
    QVERIFY(plan.blocked());
    QVERIFY_THROWS_EXCEPTION(DbError, WriteJournalImport(kUnit, QStringLiteral("现金"), plan, QStringLiteral("石头人")));
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 0);
}

// On server books: an import of 现金 in a process of its own while this
// cashier writes 工行. Both are kept whole; the totals hold.
void TestJournalImport::besideAnotherCashier()
{
    if (TestServer().isEmpty())
        QSKIP("several cashiers write at once only on server books");
    QTemporaryDir dir;
    const int lines = 6000;
    const QString path = writeCsvLines(QDir(dir.path()), lines);
    JournalBooks books;
    books.addAccount(QStringLiteral("现金"), QStringLiteral("现金"));
    books.addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    books.addEntry(QStringLiteral("现金"), 2023, 12, 1, 1, 1000, 0);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--import", books.folder(), path});
    QVERIFY(child.waitForStarted());
    int mine = 0;
    while (child.state() != QProcess::NotRunning || mine < 20) {
        JournalRow row;
        row.unit = kUnit;
        row.account = QStringLiteral("工行");
        row.year = 2024;
        row.month = 1 + mine % 12;
        row.day = 2;
        row.date = QDate(2024, row.month, 2);
        row.summary = QStringLiteral("收款");
        row.debitCents = 1000;
        AddJournalEntry(row, std::nullopt);
        ++mine;
        child.waitForFinished(5);
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 科目名称 = '现金'").toInt(), 1 + lines);
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 科目名称 = '工行'").toInt(), mine);
    CompareTotalsWithRows();
}

// The child of killedImport: imports the file into 现金 of the books in folder.
static int importAsChild(const QString& folder, const QString& path)
{
    SetProgramFolder(folder);
    if (!TDataModule1::Create())
        return 2;
    JournalLines read;
    const JournalPlan plan = planOf(path, QStringLiteral("现金"), &read);
    try {
        WriteJournalImport(kUnit, QStringLiteral("现金"), plan, QStringLiteral("石头人"));
    } catch (const DbError& e) {
        qWarning("%s", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--import") == 0)
        return importAsChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestJournalImport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_journal_import.moc"
