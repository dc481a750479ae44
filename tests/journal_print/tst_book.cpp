// The journal book, from the cashier's side: 帐本打印 in the journal window,
// a span picked on the two calendars, 确定; then the lines the book holds
// and the pages it prints, read back from a PDF.

#include "JournalFixture.h"
#include "PrintedPages.h"
#include "core/Balances.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalWindow.h"
#include "journal_print/JournalSearchDialog.h"
#include "journal_print/JournalBook.h"
#include "journal_print/JournalBookReport.h"
#include "platform/Dataset.h"
#include "platform/MsgBox.h"
#include "platform/Progress.h"
#include "platform/Report.h"
#include "shell/Startup.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCash = QStringLiteral("现金");
const QString kBank = QStringLiteral("工行");

// One journal row as the entry editor writes it; an amount of 0 is stored empty.
void entry(JournalBooks& books, const QString& account, const QDate& date, int voucher, double debit, double credit,
           const QString& summary = QString(), const QString& remark = QString())
{
    books.exec("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 操作员, 单位名称, 科目名称, 结帐, 年, 日期, 备注)"
               " values (?, ?, ?, ?, ?, ?, '借', '石头人', ?, ?, 0, ?, ?, ?)",
               {date.month(), date.day(), voucher, summary.isEmpty() ? QStringLiteral("第%1号").arg(voucher) : summary,
                debit == 0 ? QVariant() : QVariant(debit), credit == 0 ? QVariant() : QVariant(credit), St.UnitName,
                account, date.year(), date.toString("yyyy-MM-dd"), remark});
}

// n entries on n days from `first`, numbered from 1 within each month, each
// with the given amounts and the summary 摘要k (k counted from 1 over the span).
void dailyEntries(JournalBooks& books, const QString& account, const QDate& first, int n, double debit, double credit)
{
    int voucher = 0;
    for (int k = 1; k <= n; ++k) {
        const QDate d = first.addDays(k - 1);
        voucher = (k == 1 || d.day() == 1) ? 1 : voucher + 1;
        entry(books, account, d, voucher, debit, credit, QStringLiteral("摘要%1").arg(k));
    }
}

// A line of the work table: "月/日/凭证|摘要|借方|贷方|方向|余额".
QString lineText(const QVariant& m, const QVariant& d, const QVariant& v, const QString& summary, const QString& debit,
                 const QString& credit, const QString& direction, const QString& balance)
{
    return QStringList{QStringList{m.toString(), d.toString(), v.toString()}.join('/'), summary, debit, credit,
                       direction, balance}
        .join('|');
}
QString totalLine(const QString& summary, const QString& debit, const QString& credit, const QString& direction,
                  const QString& balance)
{
    return lineText({}, {}, {}, summary, debit, credit, direction, balance);
}

QStringList workTable()
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.exec("select 月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 余额 from 日记帐打印 order by rowid");
    QStringList lines;
    while (q.next())
        lines << lineText(CellOf(q, 0), CellOf(q, 1), CellOf(q, 2), CellOf(q, 3).toString(), CellOf(q, 4).toString(),
                          CellOf(q, 5).toString(), CellOf(q, 6).toString(), CellOf(q, 7).toString());
    return lines;
}

// What one press of 确定 gave.
struct Printed {
    QString caption;           // of the dialog
    int previews = 0;
    QStringList lines;         // the work table while the preview showed
    int laidOut = 0;           // pages the report laid out
    QString pageTotal;         // the heading's page total
    QList<PrintedPage> pages;  // read back from the PDF, when asked for
    QList<int> gauge;          // every percentage the gauge showed
};

// Presses 帐本打印 on the account's tab, then for each span picks it and
// presses 确定; each preview is printed to PDF when a file is given.
QList<Printed> printBooks(JournalBooks& books, const QString& account, const QList<QPair<QDate, QDate>>& spans,
                          const QString& pdf = QString())
{
    JournalWindow* journal = books.openJournal();
    for (int i = 0; i < journal->accountTabs->count(); ++i)
        if (journal->accountTabs->tabText(i) == account)
            journal->accountTabs->setCurrentIndex(i);
    QList<Printed> out;
    SetProgressHandler([&out](int percent) {
        if (!out.isEmpty())
            out.last().gauge << percent;
    });
    SetPreviewHandler([&](Report& r) {
        Printed& p = out.last();
        ++p.previews;
        p.lines = workTable();
        p.laidOut = r.layout();
        p.pageTotal = TheObject<JournalBookReport>()->QRLabelPageTotal->text();
        if (!pdf.isEmpty())
            p.pages = PrintToPdf(r, pdf);
        return 0;
    });
    SetShowModalHandler([&](QDialog* d) {
        auto* f = qobject_cast<JournalSearchDialog*>(d);
        if (!f)
            return int(QDialog::Rejected);
        for (const auto& span : spans) {
            out << Printed{};
            out.last().caption = f->windowTitle();
            f->fromCalendar->setSelectedDate(span.first);
            f->toCalendar->setSelectedDate(span.second);
            f->okButton->click();
            if (out.last().previews == 0)
                out.last().lines = workTable();
        }
        return int(QDialog::Rejected);
    });
    journal->buttonClicked(ListCommand::BookPrint);
    SetShowModalHandler({});
    SetPreviewHandler({});
    SetProgressHandler({});
    return out;
}

Printed printBook(JournalBooks& books, const QString& account, const QDate& from, const QDate& to,
                  const QString& pdf = QString())
{
    const QList<Printed> all = printBooks(books, account, {{from, to}}, pdf);
    return all.value(0);
}

QString money(double amount)  // the expected text of a whole amount below a thousand
{
    return QString::number(amount, 'f', 2);
}

// The opening balance: one receipt (or payment) on the last day before the span.
void openWith(JournalBooks& books, const QString& account, const QDate& from, double amount)
{
    entry(books, account, from.addDays(-1), 1, amount > 0 ? amount : 0, amount < 0 ? -amount : 0,
          QStringLiteral("期初"));
}

// Page height of a line and where the first line of a page stands (mm on the paper).
constexpr double kLine = 5.95;
constexpr double kFirstLineTop = 10 + 27.12;

}  // namespace

class TestBook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void linesOfTheBook_data();
    void linesOfTheBook();
    void balancesAndDirections_data();
    void balancesAndDirections();
    void spanTakesItsDaysOnly_data();
    void spanTakesItsDaysOnly();
    void openingBalanceOfAnyFirstDay_data();
    void openingBalanceOfAnyFirstDay();
    void pressingTwiceStartsAfresh();
    void emptySpanPrintsNothing();
    void failedPreparationKeepsTheBookBefore();
    void gaugeFollowsThePreparation();

    void printedPagesMatchThePageTotal_data();
    void printedPagesMatchThePageTotal();
    void headingsOnEveryPage();
    void amountsNeverLoseADigit();
    void aPageToHandIn();

private:
    QTemporaryDir m_dir;
    QString pdf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name) + ".pdf"); }
};

void TestBook::init()
{
    InstallFontSubstitutions();
}

void TestBook::cleanup()
{
    SetShowModalHandler({});
    SetPreviewHandler({});
    SetProgressHandler({});
}

// ---------------------------------------------------------------------------

void TestBook::linesOfTheBook_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("totals");  // the lines that are not entries, with their line numbers

    // O = 100.00, each entry a receipt of 10.00 dated one day after the other.
    QTest::newRow("23 entries: one full page")
        << 23 << 26 << QStringList{"0 " + totalLine("月初余额", "", "", "借", "100.00"),
                             "24 " + totalLine("小计", "230.00", "", "借", "330.00"),
                             "25 " + totalLine("本月累计", "230.00", "", "借", "330.00")};
    QTest::newRow("24 entries: the worked example")
        << 24 << 30 << QStringList{"0 " + totalLine("月初余额", "", "", "借", "100.00"),
                             "24 " + totalLine("小计", "230.00", "", "借", "330.00"),
                             "25 " + totalLine("累计", "230.00", "", "借", "330.00"),
                             "26 " + totalLine("承前页", "230.00", "", "借", "330.00"),
                             "28 " + totalLine("小计", "10.00", "", "借", "340.00"),
                             "29 " + totalLine("本月累计", "240.00", "", "借", "340.00")};
    QTest::newRow("46 entries: two full pages, nothing after them")
        << 46 << 52 << QStringList{"0 " + totalLine("月初余额", "", "", "借", "100.00"),
                             "24 " + totalLine("小计", "230.00", "", "借", "330.00"),
                             "25 " + totalLine("累计", "230.00", "", "借", "330.00"),
                             "26 " + totalLine("承前页", "230.00", "", "借", "330.00"),
                             "50 " + totalLine("小计", "230.00", "", "借", "560.00"),
                             "51 " + totalLine("本月累计", "460.00", "", "借", "560.00")};
}

void TestBook::linesOfTheBook()
{
    QFETCH(int, entries);
    QFETCH(int, lines);
    QFETCH(QStringList, totals);
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const QDate from(2004, 1, 1);
    openWith(books, kCash, from, 100);
    dailyEntries(books, kCash, from, entries, 10, 0);

    const Printed p = printBook(books, kCash, from, QDate(2004, 3, 15));
    QCOMPARE(p.caption, QStringLiteral("帐本打印"));
    QCOMPARE(p.previews, 1);

    // The entry lines in date order with their running balance; the other
    // lines where the pages need them.
    QStringList want;
    int k = 0;
    for (int line = 0; line < p.lines.size(); ++line) {
        const QString total = totals.filter(QRegularExpression(QStringLiteral("^%1 ").arg(line))).value(0);
        if (!total.isEmpty()) {
            want << total.section(' ', 1);
            continue;
        }
        ++k;
        const QDate d = from.addDays(k - 1);
        const int voucher = d.day();  // one entry a day from the 1st of each month
        want << lineText(d.month(), d.day(), voucher, QStringLiteral("摘要%1").arg(k), "10.00", "", "借",
                         money(100 + 10 * k));
    }
    QCOMPARE(p.lines.size(), lines);
    QCOMPARE(k, entries);
    QCOMPARE(p.lines, want);
    QCOMPARE(p.pageTotal, QString::number(lines / 26 + (lines % 26 ? 1 : 0)));
    QCOMPARE(p.laidOut, p.pageTotal.toInt());
    // What the preparation tells its caller.
    const PreparedBook book = PrepareJournalBook(St.UnitName, kCash, from, QDate(2004, 3, 15));
    QCOMPARE(book.entries, entries);
    QCOMPARE(book.lines, lines);
    QCOMPARE(book.openingCents, qint64(10000));
    QCOMPARE(book.debitCents, qint64(1000) * entries);
    QCOMPARE(book.creditCents, qint64(0));
}

// The opening balance counts the months before the first day's month from
// their totals and that month's entries before the day from the rows.
void TestBook::openingBalanceOfAnyFirstDay_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("the first entry's day") << QDate(2004, 1, 10) << qint64(0);
    QTest::newRow("a day in a month without entries") << QDate(2004, 2, 1) << qint64(10000);
    QTest::newRow("the day of a payment") << QDate(2004, 2, 5) << qint64(10000);
    QTest::newRow("the first of a month") << QDate(2004, 3, 1) << qint64(7000);
    QTest::newRow("within a month, after an entry of its own") << QDate(2004, 3, 10) << qint64(7750);
    QTest::newRow("the day after the day's entries") << QDate(2004, 3, 11) << qint64(7851);
    QTest::newRow("the next year") << QDate(2005, 1, 1) << qint64(107851);
}

void TestBook::openingBalanceOfAnyFirstDay()
{
    QFETCH(QDate, from);
    QFETCH(qint64, cents);
    JournalBooks books;
    entry(books, kCash, QDate(2004, 1, 10), 1, 100, 0);
    entry(books, kCash, QDate(2004, 2, 5), 1, 0, 30);
    entry(books, kCash, QDate(2004, 3, 3), 1, 7.5, 0);
    entry(books, kCash, QDate(2004, 3, 10), 2, 1.01, 0);
    entry(books, kCash, QDate(2004, 3, 20), 3, 1000, 0);
    entry(books, QStringLiteral("工行"), QDate(2004, 2, 1), 1, 5000, 0);  // another account counts not
    QCOMPARE(BalanceBeforeDayCents(St.UnitName, kCash, from), cents);
}

void TestBook::balancesAndDirections_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<QVariantList>("amounts");  // debit, credit, debit, credit, ...
    QTest::addColumn<QStringList>("lines");     // 摘要|借方|贷方|方向|余额, month/day/voucher left out

    QTest::newRow("a negative opening balance reads 贷 with a minus sign")
        << -250.0 << QVariantList{100.0, 0.0}
        << QStringList{"月初余额|||贷|-250.00", "摘要1|100.00||贷|-150.00", "小计|100.00||贷|-150.00",
                       "本月累计|100.00||贷|-150.00"};
    QTest::newRow("a balance of exactly 0 reads 借 0.00")
        << 100.0 << QVariantList{0.0, 100.0, 0.0, 0.0}
        << QStringList{"月初余额|||借|100.00", "摘要1||100.00|借|0.00", "摘要2|||借|0.00", "小计||100.00|借|0.00",
                       "本月累计||100.00|借|0.00"};
    QTest::newRow("tenths that a floating sum would miss")
        << 0.0 << QVariantList{0.1, 0.0, 0.2, 0.0, 0.0, 0.3}
        << QStringList{"月初余额|||借|0.00", "摘要1|0.10||借|0.10", "摘要2|0.20||借|0.30", "摘要3||0.30|借|0.00",
                       "小计|0.30|0.30|借|0.00", "本月累计|0.30|0.30|借|0.00"};
    QTest::newRow("amounts stored with a third decimal count as their cents, half away from zero")
        << 0.005 << QVariantList{2.675, 0.0, 0.0, 1.005}
        << QStringList{"月初余额|||借|0.01", "摘要1|2.68||借|2.69", "摘要2||1.01|借|1.68", "小计|2.68|1.01|借|1.68",
                       "本月累计|2.68|1.01|借|1.68"};
    QTest::newRow("sums of the largest amounts never drift by a cent")
        << 0.0 << QVariantList{9999999999999.99, 0.0, 9999999999999.99, 0.0, 9999999999999.99, 0.0, 9999999999999.99, 0.0,
                               9999999999999.99, 0.0, 9999999999999.99, 0.0, 9999999999999.99, 0.0, 9999999999999.99, 0.0,
                               0.0, 0.02}
        << QStringList{"月初余额|||借|0.00",
                       "摘要1|9,999,999,999,999.99||借|9,999,999,999,999.99",
                       "摘要2|9,999,999,999,999.99||借|19,999,999,999,999.98",
                       "摘要3|9,999,999,999,999.99||借|29,999,999,999,999.97",
                       "摘要4|9,999,999,999,999.99||借|39,999,999,999,999.96",
                       "摘要5|9,999,999,999,999.99||借|49,999,999,999,999.95",
                       "摘要6|9,999,999,999,999.99||借|59,999,999,999,999.94",
                       "摘要7|9,999,999,999,999.99||借|69,999,999,999,999.93",
                       "摘要8|9,999,999,999,999.99||借|79,999,999,999,999.92",
                       // A double nearest to 79,999,999,999,999.90 reads .90625.
                       "摘要9||0.02|借|79,999,999,999,999.90",
                       "小计|79,999,999,999,999.92|0.02|借|79,999,999,999,999.90",
                       "本月累计|79,999,999,999,999.92|0.02|借|79,999,999,999,999.90"};
    QTest::newRow("thousands separators")
        << 1234567.5 << QVariantList{0.0, 1234567.51}
        << QStringList{"月初余额|||借|1,234,567.50", "摘要1||1,234,567.51|贷|-0.01", "小计||1,234,567.51|贷|-0.01",
                       "本月累计||1,234,567.51|贷|-0.01"};
}

void TestBook::balancesAndDirections()
{
    QFETCH(double, opening);
    QFETCH(QVariantList, amounts);
    QFETCH(QStringList, lines);
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const QDate from(2004, 3, 1);
    if (opening != 0)
        openWith(books, kCash, from, opening);
    for (int i = 0; i < amounts.size(); i += 2)
        entry(books, kCash, from.addDays(i / 2), i / 2 + 1, amounts[i].toDouble(), amounts[i + 1].toDouble(),
              QStringLiteral("摘要%1").arg(i / 2 + 1));

    const Printed p = printBook(books, kCash, from, QDate(2004, 3, 15));
    QStringList got;
    for (const QString& l : p.lines)
        got << l.section('|', 1);
    QCOMPARE(got, lines);
}

void TestBook::spanTakesItsDaysOnly_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("lines");  // month/day/voucher|摘要|借方|贷方|方向|余额

    // Receipts of 1.00 on 2003-12-20 (A), 2004-01-05 (B), 2004-01-25 (C),
    // 2004-02-05 (D) and 2004-02-06 (E); on 2004-01-25 voucher 2 was entered
    // before voucher 1 (C2 then C1).
    QTest::newRow("S and E are in, the days before S only in the opening")
        << QDate(2004, 1, 25) << QDate(2004, 2, 5)
        << QStringList{"//|月初余额|||借|2.00", "1/25/1|C1|1.00||借|3.00", "1/25/2|C2|1.00||借|4.00",
                       "2/5/1|D|1.00||借|5.00", "//|小计|3.00||借|5.00", "//|本月累计|3.00||借|5.00"};
    QTest::newRow("December to January, in date order")
        << QDate(2003, 12, 1) << QDate(2004, 1, 31)
        << QStringList{"//|月初余额|||借|0.00", "12/20/1|A|1.00||借|1.00", "1/5/1|B|1.00||借|2.00",
                       "1/25/1|C1|1.00||借|3.00", "1/25/2|C2|1.00||借|4.00", "//|小计|4.00||借|4.00",
                       "//|本月累计|4.00||借|4.00"};
    QTest::newRow("a single day") << QDate(2004, 2, 6) << QDate(2004, 2, 6)
                                  << QStringList{"//|月初余额|||借|5.00", "2/6/2|E|1.00||借|6.00",
                                                 "//|小计|1.00||借|6.00", "//|本月累计|1.00||借|6.00"};
}

void TestBook::spanTakesItsDaysOnly()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, lines);
    JournalBooks books;
    books.addAccount(kCash, kCash);
    books.addAccount(kBank, QStringLiteral("基本户"));
    entry(books, kCash, QDate(2003, 12, 20), 1, 1, 0, "A");
    entry(books, kCash, QDate(2004, 1, 5), 1, 1, 0, "B");
    entry(books, kCash, QDate(2004, 1, 25), 3, 1, 0, "C2");  // numbered 2 below
    entry(books, kCash, QDate(2004, 1, 25), 1, 1, 0, "C1");
    books.exec("update 日记帐 set 凭证编号 = 2 where 摘要 = 'C2'");
    entry(books, kCash, QDate(2004, 2, 5), 1, 1, 0, "D");
    entry(books, kCash, QDate(2004, 2, 6), 2, 1, 0, "E");
    // Another account and another unit on the same days stay out.
    entry(books, kBank, QDate(2004, 1, 25), 1, 500, 0, "工行的");
    books.exec("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 单位名称, 科目名称, 年, 日期) values"
               " (1, 25, 1, '别的单位', 700, '别的单位', '现金', 2004, '2004-01-25')");

    const Printed p = printBook(books, kCash, from, to);
    QCOMPARE(p.previews, 1);
    QCOMPARE(p.lines, lines);
}

void TestBook::pressingTwiceStartsAfresh()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    dailyEntries(books, kCash, QDate(2004, 1, 1), 30, 2, 0);
    const QList<Printed> runs =
        printBooks(books, kCash, {{QDate(2004, 1, 1), QDate(2004, 1, 30)}, {QDate(2004, 1, 29), QDate(2004, 1, 30)}});
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].previews, 1);
    QCOMPARE(runs[0].lines.size(), 36);
    QCOMPARE(runs[1].previews, 1);
    QCOMPARE(runs[1].lines, (QStringList{"//|月初余额|||借|56.00", "1/29/29|摘要29|2.00||借|58.00",
                                         "1/30/30|摘要30|2.00||借|60.00", "//|小计|4.00||借|60.00",
                                         "//|本月累计|4.00||借|60.00"}));
    QCOMPARE(runs[1].pageTotal, QStringLiteral("1"));
}

void TestBook::emptySpanPrintsNothing()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    entry(books, kCash, QDate(2004, 1, 5), 1, 30, 0);
    MessageRecorder person;
    const Printed p = printBook(books, kCash, QDate(2004, 2, 1), QDate(2004, 2, 29));
    QCOMPARE(p.previews, 0);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages[0].text, QStringLiteral("没有资料，不能打印！"));
    QCOMPARE(person.messages[0].title, QStringLiteral("帐本打印"));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(p.lines, QStringList{"//|月初余额|||借|30.00"});
}

void TestBook::failedPreparationKeepsTheBookBefore()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    dailyEntries(books, kCash, QDate(2004, 1, 1), 5, 1, 0);
    const Printed first = printBook(books, kCash, QDate(2004, 1, 1), QDate(2004, 1, 5));
    QCOMPARE(first.lines.size(), 8);

    // The database refuses the fourth line of the next book.
    entry(books, kCash, QDate(2004, 1, 6), 6, 1, 0, QStringLiteral("坏行"));
    books.breakWrites("拒绝", "日记帐打印", "insert", "拒绝写入", "new.摘要 = '坏行'");
    MessageRecorder person;
    const Printed second = printBook(books, kCash, QDate(2004, 1, 4), QDate(2004, 1, 6));
    QCOMPARE(second.previews, 0);
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.contains(QStringLiteral("拒绝写入")), qPrintable(person.messages[0].text));
    QCOMPARE(second.lines, first.lines);
}

void TestBook::gaugeFollowsThePreparation()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    dailyEntries(books, kCash, QDate(2004, 1, 1), 60, 1, 0);
    const Printed p = printBook(books, kCash, QDate(2004, 1, 1), QDate(2004, 3, 15));
    QCOMPARE(p.previews, 1);
    // It starts empty, rises with the entries, stands full while the book is
    // shown and is empty again after the preview; it is redrawn only a few times.
    QVERIFY(p.gauge.size() >= 3);
    QCOMPARE(p.gauge.first(), 0);
    QCOMPARE(p.gauge.last(), 0);
    QCOMPARE(p.gauge[p.gauge.size() - 2], 100);
    QVERIFY(p.gauge.size() <= 103);
    for (int i = 1; i < p.gauge.size() - 1; ++i)
        QVERIFY(p.gauge[i] > p.gauge[i - 1]);
}

// ---------------------------------------------------------------------------

void TestBook::printedPagesMatchThePageTotal_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("pages");
    QTest::newRow("23 entries") << 23 << 1;
    QTest::newRow("24 entries") << 24 << 2;
    QTest::newRow("46 entries") << 46 << 2;
    QTest::newRow("70 entries") << 70 << 4;
}

void TestBook::printedPagesMatchThePageTotal()
{
    REQUIRE_PDFTOTEXT();
    QFETCH(int, entries);
    QFETCH(int, pages);
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const QDate from(2004, 1, 1);
    openWith(books, kCash, from, 100);
    // Summaries of the longest kind: they are cut at their column, and no
    // line grows beyond its height.
    for (int k = 1; k <= entries; ++k) {
        const QDate d = from.addDays(k - 1);
        entry(books, kCash, d, d.day(), 10, 0, QStringLiteral("长摘要%1").arg(k, 3, 10, QLatin1Char('0')) + QString(119, QChar(0x6c34)),
              QString(125, QChar(0x5907)));
    }
    const Printed p = printBook(books, kCash, from, QDate(2004, 3, 15), pdf("pages"));
    QCOMPARE(p.pageTotal, QString::number(pages));
    QCOMPARE(p.pages.size(), pages);
    int k = 0;
    for (int i = 0; i < pages; ++i) {
        const PrintedPage& page = p.pages[i];
        // 页号：<total>-<page> at the top right.
        QCOMPARE(page.in(QRectF(249, 14, 40, 6)).join(QString()), QStringLiteral("页号：%1-%2").arg(pages).arg(i + 1));
        // The first line: 月初余额 on page 1, 承前页 on every later page.
        const QStringList first = page.line(kFirstLineTop, kFirstLineTop + kLine);
        QVERIFY2(first.contains(i == 0 ? QStringLiteral("月初余额") : QStringLiteral("承前页")), qPrintable(first.join(' ')));
        // 26 lines on every page but the last; each entry on its own line.
        int lines = 0;
        for (int l = 0; l < 26; ++l) {
            const QStringList words = page.line(kFirstLineTop + l * kLine, kFirstLineTop + (l + 1) * kLine);
            if (words.isEmpty())
                break;
            ++lines;
            for (const QString& w : words)
                if (w.startsWith(QStringLiteral("长摘要"))) {
                    ++k;
                    QVERIFY(w.startsWith(QStringLiteral("长摘要%1").arg(k, 3, 10, QLatin1Char('0'))));
                }
        }
        if (i < pages - 1)
            QCOMPARE(lines, 26);
        else
            QCOMPARE(lines, p.lines.size() - 26 * (pages - 1));
        // The footer under the lines.
        QVERIFY(page.text.contains(QStringLiteral("单位名称：")));
    }
    QCOMPARE(k, entries);
}

void TestBook::headingsOnEveryPage()
{
    REQUIRE_PDFTOTEXT();
    JournalBooks books;
    books.addAccount(kCash, kCash);
    books.addAccount(kBank, QStringLiteral("基本户"), QStringLiteral("美元"));
    books.exec("update 日记帐菜单 set 备注 = '基本存款帐户' where 科目名称 = ?", {kBank});
    dailyEntries(books, kBank, QDate(2003, 12, 10), 40, 5, 0);  // 2003-12-10 to 2004-01-18
    dailyEntries(books, kCash, QDate(2004, 1, 1), 2, 5, 0);

    const Printed bank = printBook(books, kBank, QDate(2003, 12, 1), QDate(2004, 1, 31), pdf("bank"));
    QCOMPARE(bank.pages.size(), 2);
    for (const PrintedPage& page : bank.pages) {
        QCOMPARE(page.in(QRectF(10, 10, 230, 10)), QStringList{"银行日记帐"});
        const QString heading = page.in(QRectF(10, 20, 277, 6)).join(QString());
        QVERIFY2(heading.contains(QStringLiteral("科目：工行")), qPrintable(heading));
        QVERIFY2(heading.contains(QStringLiteral("月份:2003.12-2004.01")), qPrintable(heading));
        QVERIFY2(heading.contains(QStringLiteral("备注：基本存款帐户")), qPrintable(heading));
        QVERIFY2(heading.contains(QStringLiteral("币种：美元")), qPrintable(heading));
        // The start year over 月 and 日, on every page.
        QCOMPARE(page.in(QRectF(10, 26, 16, 5)), QStringList{"2003"});
        const QString titles = page.in(QRectF(10, 30, 277, 7)).join(' ');
        QCOMPARE(titles, QStringLiteral("月 日 凭证编号 摘要 备注 借方 贷方 方向 余额"));
        const QString footer = page.in(QRectF(10, 193, 277, 7)).join(QString());
        QCOMPARE(footer, QStringLiteral("单位名称：青石工作组制表：石头人打印日期：2004-03-15"));
    }

    const Printed cash = printBook(books, kCash, QDate(2004, 1, 1), QDate(2004, 1, 31), pdf("cash"));
    QCOMPARE(cash.pages.size(), 1);
    QCOMPARE(cash.pages[0].in(QRectF(10, 10, 230, 10)), QStringList{"现金日记帐"});
}

void TestBook::amountsNeverLoseADigit()
{
    REQUIRE_PDFTOTEXT();
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const QDate from(2004, 1, 1);
    entry(books, kCash, from, 1, 9999999999999.99, 0, QStringLiteral("最大的收入"));
    entry(books, kCash, from.addDays(1), 2, 0, 9999999999999.99, QStringLiteral("最大的支出"));
    entry(books, kCash, from.addDays(2), 3, 0, 0.01, QStringLiteral("再付一分"));
    const Printed p = printBook(books, kCash, from, QDate(2004, 3, 15), pdf("widest"));
    QCOMPARE(p.pages.size(), 1);
    const PrintedPage& page = p.pages[0];
    const double debitLeft = 10 + 158.1, creditLeft = 10 + 193.8, balanceLeft = 10 + 241.8, width = 33.1;
    auto inColumn = [&](int line, double left) {
        return page.in(QRectF(left - 0.2, kFirstLineTop + line * kLine, width + 0.4, kLine)).join(QString());
    };
    // Every digit is on paper and inside its column.
    QCOMPARE(inColumn(1, debitLeft), QStringLiteral("9,999,999,999,999.99"));
    QCOMPARE(inColumn(1, balanceLeft), QStringLiteral("9,999,999,999,999.99"));
    QCOMPARE(inColumn(2, creditLeft), QStringLiteral("9,999,999,999,999.99"));
    QCOMPARE(inColumn(2, balanceLeft), QStringLiteral("0.00"));
    QCOMPARE(inColumn(3, balanceLeft), QStringLiteral("-0.01"));
    QCOMPARE(inColumn(4, debitLeft), QStringLiteral("9,999,999,999,999.99"));
    QCOMPARE(inColumn(4, creditLeft), QStringLiteral("10,000,000,000,000.00"));
    QCOMPARE(inColumn(5, creditLeft), QStringLiteral("10,000,000,000,000.00"));
    const double directionLeft = 10 + 227.2;
    QCOMPARE(page.in(QRectF(directionLeft, kFirstLineTop + 2 * kLine, 12.9, kLine)), QStringList{"借"});
    QCOMPARE(page.in(QRectF(directionLeft, kFirstLineTop + 3 * kLine, 12.9, kLine)), QStringList{"贷"});
}

void TestBook::aPageToHandIn()
{
    REQUIRE_PDFTOTEXT();
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const QDate from(2004, 1, 1);
    const QString summary = QString(40, QChar(0x6458));  // 摘 × 40, twice as wide as its column
    const QString remark = QString(20, QChar(0x5907));   // 备 × 20
    entry(books, kCash, from, 1, 9999999999999.99, 0, summary, remark);
    entry(books, kCash, from.addDays(1), 2, 0, 9999999999999.99, QStringLiteral("付出"));
    const Printed p = printBook(books, kCash, from, QDate(2004, 1, 31), pdf("handed"));
    QCOMPARE(p.pages.size(), 1);
    const PrintedPage& page = p.pages[0];

    // A text wider than its column is cut after the last character that fits
    // whole, inside the column: the PDF holds the characters that are seen.
    const double entryTop = kFirstLineTop + kLine;
    auto cut = [&](const QString& text, double left, double width, double rule) {
        const QStringList words = page.in(QRectF(10 + left - 1, entryTop, width + 2, kLine));
        QCOMPARE(words.size(), 1);
        const PrintedWord* w = page.find(words[0]);
        QVERIFY2(text.startsWith(w->text) && w->text.size() < text.size(), qPrintable(w->text));
        QVERIFY2(w->box.left() >= 10 + left - 0.05 && w->box.right() <= 10 + rule - 0.1 - 0.3,
                 qPrintable(QStringLiteral("%1 to %2 mm").arg(w->box.left()).arg(w->box.right())));
        // Not cut sooner than it has to be: one more character would not fit.
        QVERIFY(w->box.right() + w->box.width() / w->text.size() > 10 + left + width);
    };
    cut(summary, 42.3, 78.8, 121.7);
    cut(remark, 123.7, 32.1, 156.4);

    const QList<double> columns = {0.7, 16.5, 40.7, 121.7, 156.4, 191.8, 227.2, 240.1, 274.8};
    QList<double> onPaper;
    for (double x : columns)
        onPaper << 10 + x;
    const QStringList touching = AmountsTouchingRules(page, QRectF(0, kFirstLineTop, 297, 26 * kLine), onPaper);
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QStringLiteral("; "))));

    // The ruling: column rules unbroken from the title row's top rule to the
    // rule under the last line, and no further; row rules from frame to frame.
    constexpr int dpi = 300;
    const QImage image = PageImage(pdf("handed"), 1, dpi);
    QVERIFY(!image.isNull());
    const double top = 10 + 15.9, bottom = kFirstLineTop + (p.lines.size() - 1) * kLine + 5.0;
    for (double x : columns) {
        const auto runs = InkAlong(image, dpi, Qt::Vertical, 10 + x, top - 0.8, bottom + 3);
        QVERIFY2(OneRun(runs, top - 0.1, bottom + 0.1), qPrintable(QStringLiteral("at %1: %2").arg(x).arg(Shown(runs))));
    }
    const auto split = InkAlong(image, dpi, Qt::Vertical, 10 + 8.6, 10 + 21.2 - 0.8, bottom + 3);  // 月 | 日
    QVERIFY2(OneRun(split, 10 + 21.2 - 0.1, bottom + 0.1), qPrintable(Shown(split)));
    QList<double> rows = {15.9, 26.1};
    for (int line = 0; line < p.lines.size(); ++line)
        rows << 27.12 + line * kLine + 5.0;
    for (double y : rows) {
        const auto runs = InkAlong(image, dpi, Qt::Horizontal, 10 + y, 0, 297);
        QVERIFY2(OneRun(runs, 10 + 0.7 - 0.1, 10 + 274.8 + 0.1), qPrintable(QStringLiteral("at %1: %2").arg(y).arg(Shown(runs))));
    }
    const auto year = InkAlong(image, dpi, Qt::Horizontal, 10 + 21.2, 0, 29);  // under the year
    QVERIFY2(OneRun(year, 10 + 0.7 - 0.1, 10 + 16.5 + 0.1), qPrintable(Shown(year)));
}

QTEST_MAIN(TestBook)
#include "tst_book.moc"
