// The daily funds report: its lines and totals against sums counted here
// from the rows, day by day and over spans; the order of the lines; the
// printout read back from its PDF; the dialog's refusal; the window that
// follows the operation date.

#include "JournalFixture.h"
#include "Person.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "daily_funds/DailyFunds.h"
#include "daily_funds/DailyFundsDialog.h"
#include "daily_funds/DailyFundsReport.h"
#include "daily_funds/DailyFundsWindow.h"
#include "journal/Accounts.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "shell/Startup.h"

#include <QDateEdit>
#include <QMap>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <tuple>

namespace {

// The accounts in the order they were entered, which is not the report's.
void addAccounts(JournalBooks& books)
{
    books.addAccount("招行", "银行");
    books.addAccount("美元户", "银行", "美元");
    books.addAccount("农行", "银行");
    books.addAccount("工行", "基本户");
    books.addAccount("建行", "银行");
    books.addAccount("现金", "现金");
    books.addAccount("美元现金", "现金", "美元");
}

// A book from December 2003 to April 2004: January and February closed, a
// negative balance in 农行 as an import left it, a withdrawal from 工行 into
// 现金 on the operation date (2004-03-15), 交行 added that day without entries.
void fillBooks(JournalBooks& books)
{
    addAccounts(books);
    books.addEntry("工行", 2003, 12, 20, 1, 10000, 0, true);
    books.addEntry("工行", 2004, 1, 15, 1, 0, 1234.56, true);
    books.addEntry("美元户", 2004, 1, 15, 1, 1000, 0, true);
    books.addEntry("农行", 2004, 2, 10, 1, 0, 250, true);
    books.addEntry("工行", 2004, 2, 28, 1, 500.10, 0, true);
    books.addEntry("现金", 2004, 2, 28, 1, 300, 0, true);
    books.addEntry("工行", 2004, 3, 1, 1, 0, 0.10);
    books.addEntry("工行", 2004, 3, 2, 2, 0.20, 0);
    books.addEntry("现金", 2004, 3, 2, 1, 0, 50.50);
    books.addEntry("建行", 2004, 3, 5, 1, 700, 0);
    books.addEntry("美元户", 2004, 3, 5, 1, 88.88, 0);
    books.addEntry("建行", 2004, 3, 10, 2, 1000, 0);
    books.addEntry("建行", 2004, 3, 10, 3, 2000.01, 0);
    books.addEntry("建行", 2004, 3, 10, 4, 0, 999.99);
    books.addEntry("工行", 2004, 4, 1, 1, 0, 100);
    // The withdrawal as the entry editor writes it: the bank's payment and the cash receipt.
    JournalRow withdrawal;
    withdrawal.unit = St.UnitName;
    withdrawal.account = "工行";
    withdrawal.year = 2004;
    withdrawal.month = 3;
    withdrawal.day = 15;
    withdrawal.date = QDate(2004, 3, 15);
    withdrawal.voucher = 3;
    withdrawal.summary = "提备用金";
    withdrawal.creditCents = 50000;
    withdrawal.direction = "借";
    AppendEntry(withdrawal, CashAccountOf(St.UnitName));
    books.addAccount("交行", "银行");
}

// Every cell of the window's lines, row by row.
QStringList cellsOf(const DailyFundsWindow& window)
{
    QStringList cells;
    for (int r = 0; r < window.linesGrid->rowCount(); ++r)
        for (int c = 0; c < window.linesGrid->columnCount(); ++c)
            cells << (window.linesGrid->item(r, c) ? window.linesGrid->item(r, c)->text() : QString());
    return cells;
}

// A row of the operation date's month (2004-03-10) as the writers take it.
JournalRow rowOn10th(const QString& account, int voucher, double debit, double credit)
{
    JournalRow row;
    row.unit = St.UnitName;
    row.account = account;
    row.year = 2004;
    row.month = 3;
    row.day = 10;
    row.date = QDate(2004, 3, 10);
    row.voucher = voucher;
    row.summary = QStringLiteral("另一窗口");
    row.debitCents = ToCents(debit);
    row.creditCents = ToCents(credit);
    return row;
}

qint64 rowidOf(const QString& account, int voucher)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare("select rowid from 日记帐 where 单位名称 = ? and 科目名称 = ? and 年 = 2004 and 月 = 3 and 凭证编号 = ?");
    q.addBindValue(St.UnitName);
    q.addBindValue(account);
    q.addBindValue(voucher);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// The figures of every account of the unit counted from its rows, the whole
// history read, without the month totals.
QMap<QString, DailyFundsLine> countedFromRows(const QString& unit, const QDate& from, const QDate& to)
{
    QMap<QString, DailyFundsLine> counted;
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare("select 科目名称, 币种, 分类 from 日记帐菜单 where 单位名称 = ?");
    q.addBindValue(unit);
    if (!q.exec())
        qFatal("cannot read the accounts");
    while (q.next())
        counted[q.value(0).toString()] = {q.value(0).toString(), q.value(2).toString(), q.value(1).toString()};
    q.prepare("select 科目名称, 年, 月, 日, 借方, 贷方 from 日记帐 where 单位名称 = ?");
    q.addBindValue(unit);
    if (!q.exec())
        qFatal("cannot read the rows");
    const auto first = std::make_tuple(from.year(), from.month(), from.day());
    const auto last = std::make_tuple(to.year(), to.month(), to.day());
    while (q.next()) {
        if (!counted.contains(q.value(0).toString()))
            continue;
        DailyFundsLine& line = counted[q.value(0).toString()];
        const auto day = std::make_tuple(q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt());
        const qint64 debit = ToCents(q.value(4)), credit = ToCents(q.value(5));
        if (day < first) {
            line.openingCents += debit - credit;
        } else if (day <= last) {
            line.receiptCents += debit;
            line.receipts += debit != 0;
            line.paymentCents += credit;
            line.payments += credit != 0;
        }
    }
    return counted;
}

QString shown(const DailyFundsLine& l)
{
    return QStringLiteral("%1 %2 %3/%4 %5/%6 %7")
        .arg(l.account)
        .arg(l.openingCents)
        .arg(l.receiptCents)
        .arg(l.receipts)
        .arg(l.paymentCents)
        .arg(l.payments)
        .arg(l.closingCents());
}

const QStringList kOrder{"人民币:现金", "人民币:工行", "人民币:建行", "人民币:交行", "人民币:农行", "人民币:招行",
                         "美元:美元现金", "美元:美元户"};

}  // namespace

class TestDailyFunds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }  // the report's 宋体, whose text copies out intact
    void chineseOrderIsPinyin();
    void linesAgreeWithTheRows_data();
    void linesAgreeWithTheRows();
    void accountsOfOtherUnitsStayOut();
    void printedReportReadsBack();
    void reversedSpanRefused();
    void windowFollowsTheOperationDate();
    void windowFollowsEveryJournalWriter_data();
    void windowFollowsEveryJournalWriter();
};

// The machine's Chinese collation orders by pinyin, not by code point:
// 建 (jian) 交 (jiao) 农 (nong) 招 (zhao) against 交 农 建 招.
void TestDailyFunds::chineseOrderIsPinyin()
{
    QStringList names{"招行", "农行", "建行", "交行"};
    std::sort(names.begin(), names.end(), ChineseBefore);
    QCOMPARE(names, (QStringList{"建行", "交行", "农行", "招行"}));
    QVERIFY(ChineseBefore("工行", "建行"));
    QVERIFY(!ChineseBefore("工行", "工行"));
}

void TestDailyFunds::linesAgreeWithTheRows_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("moving");  // the accounts with entries in the span
    const QDate opDate(2004, 3, 15);
    QTest::newRow("no entries") << QDate(2004, 3, 20) << QDate(2004, 3, 20) << QStringList();
    QTest::newRow("entries in one account only") << QDate(2004, 3, 10) << QDate(2004, 3, 10) << QStringList{"建行"};
    QTest::newRow("a withdrawal") << opDate << opDate << QStringList{"现金", "工行"};
    QTest::newRow("a month boundary") << QDate(2004, 2, 28) << QDate(2004, 3, 2) << QStringList{"现金", "工行"};
    QTest::newRow("the last day of a month") << QDate(2004, 2, 29) << QDate(2004, 2, 29) << QStringList();
    QTest::newRow("a closed month") << QDate(2004, 1, 15) << QDate(2004, 1, 15) << QStringList{"工行", "美元户"};
    QTest::newRow("two currencies") << QDate(2004, 3, 5) << QDate(2004, 3, 5) << QStringList{"建行", "美元户"};
    QTest::newRow("a year boundary") << QDate(2003, 12, 20) << QDate(2004, 1, 15) << QStringList{"工行", "美元户"};
    QTest::newRow("the whole year") << QDate(2004, 1, 1) << QDate(2004, 12, 31)
                                    << QStringList{"现金", "工行", "建行", "农行", "美元户"};
    QTest::newRow("before the first entry") << QDate(2003, 1, 1) << QDate(2003, 1, 1) << QStringList();
    QTest::newRow("after the last entry") << QDate(2005, 6, 30) << QDate(2005, 6, 30) << QStringList();
}

void TestDailyFunds::linesAgreeWithTheRows()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, moving);
    JournalBooks books;
    fillBooks(books);
    const QVector<DailyFundsCurrency> report = DailyFundsOf(St.UnitName, from, to);
    const QMap<QString, DailyFundsLine> counted = countedFromRows(St.UnitName, from, to);

    QStringList order, moved;
    for (const DailyFundsCurrency& c : report) {
        DailyFundsLine sum;
        for (const DailyFundsLine& line : c.lines) {
            order << c.currency + ":" + line.account;
            QCOMPARE(line.currency, c.currency);
            QCOMPARE(shown(line), shown(counted.value(line.account)));
            if (line.receipts + line.payments > 0)
                moved << line.account;
            sum.openingCents += line.openingCents;
            sum.receiptCents += line.receiptCents;
            sum.receipts += line.receipts;
            sum.paymentCents += line.paymentCents;
            sum.payments += line.payments;
        }
        // A currency's totals add only its own accounts.
        sum.account = c.total.account;
        QCOMPARE(shown(c.total), shown(sum));
    }
    QCOMPARE(order, kOrder);
    QCOMPARE(moved, moving);

    // The account added today shows, at nothing; the imported overdraft as it stands.
    const DailyFundsLine added = report[0].lines[3];
    QCOMPARE(added.account, QStringLiteral("交行"));
    QCOMPARE(added.closingCents(), 0);
    const DailyFundsLine overdrawn = report[0].lines[4];
    QCOMPARE(overdrawn.account, QStringLiteral("农行"));
    QCOMPARE(overdrawn.closingCents(), to >= QDate(2004, 2, 10) ? -25000 : 0);
}

void TestDailyFunds::accountsOfOtherUnitsStayOut()
{
    JournalBooks books;
    fillBooks(books);
    books.addAccount("工行", "基本户", "人民币", "乙单位");
    books.addEntry("工行", 2004, 3, 15, 1, 777, 0, false, "乙单位");
    const QVector<DailyFundsCurrency> ours = DailyFundsOf(St.UnitName, QDate(2004, 3, 15), QDate(2004, 3, 15));
    QCOMPARE(ours[0].lines[1].account, QStringLiteral("工行"));
    QCOMPARE(ours[0].lines[1].receiptCents, 0);
    // Currencies: 人民币 first, the others in Chinese order, an account without one last.
    books.addAccount("旧帐", "银行", "", "乙单位");
    books.addAccount("美元户", "银行", "美元", "乙单位");
    books.addAccount("港币户", "银行", "港币", "乙单位");
    const QVector<DailyFundsCurrency> theirs = DailyFundsOf("乙单位", QDate(2004, 3, 15), QDate(2004, 3, 15));
    QStringList currencies;
    for (const DailyFundsCurrency& c : theirs)
        currencies << c.currency + ":" + QString::number(c.lines.size());
    QCOMPARE(currencies, (QStringList{"人民币:1", "港币:1", "美元:1", ":1"}));
    QCOMPARE(shown(theirs[0].total), QStringLiteral(" 0 77700/1 0/0 77700"));
    QVERIFY(DailyFundsOf("丙单位", QDate(2004, 3, 15), QDate(2004, 3, 15)).isEmpty());
}

// 预览 from the dialog on the operation date, printed to PDF and read back.
void TestDailyFunds::printedReportReadsBack()
{
    REQUIRE_PDFTOTEXT();
    JournalBooks books;
    fillBooks(books);
    Person person;
    person.pdf = books.folder() + "daily.pdf";
    DailyFundsDialog dialog;
    person.steps << [&] {
        QCOMPARE(dialog.from(), QDate(2004, 3, 15));  // the operation date, one day
        QCOMPARE(dialog.to(), QDate(2004, 3, 15));
        dialog.previewButton->click();
        dialog.cancelButton->click();
    };
    QVERIFY(!dialog.Open());
    QCOMPARE(person.previews, 1);
    const QList<PrintedPage>& pages = person.pages();
    QCOMPARE(pages.size(), 1);
    const PrintedPage& page = pages[0];
    QVERIFY2(page.text.startsWith("资金日报表 日期：2004-03-15"), qPrintable(page.text));
    auto lineOf = [&page](const QString& first) {
        const PrintedWord* w = page.find(first);
        return w ? page.line(w->box.top(), w->box.bottom()) : QStringList();
    };
    QCOMPARE(lineOf("科目"), (QStringList{"科目", "昨日余额", "本日收入", "收入笔数", "本日支出", "支出笔数", "本日余额"}));
    // 10,000 - 1,234.56 + 500.10 - 0.10 + 0.20 before the day; the withdrawal out of 工行 into 现金.
    QCOMPARE(lineOf("工行"), (QStringList{"工行", "9,265.64", "500.00", "1", "8,765.64"}));
    QCOMPARE(lineOf("现金"), (QStringList{"现金", "249.50", "500.00", "1", "749.50"}));
    QCOMPARE(lineOf("农行"), (QStringList{"农行", "-250.00", "-250.00"}));
    QCOMPARE(lineOf("交行"), (QStringList{"交行", "0.00", "0.00"}));
    QCOMPARE(lineOf("币种：人民币"), QStringList{"币种：人民币"});
    QCOMPARE(lineOf("币种：美元"), QStringList{"币种：美元"});
    // The totals of each currency, under its accounts.
    QStringList totals;
    for (const PrintedWord& w : page.words)
        if (w.text == "合计")
            totals << page.line(w.box.top(), w.box.bottom()).join(' ');
    // 人民币: 9,265.64 + 249.50 + 2,700.02 - 250.00 before the day.
    QCOMPARE(totals, (QStringList{"合计 11,965.16 500.00 1 500.00 1 11,965.16", "合计 1,088.88 1,088.88"}));
    QVERIFY(page.find("币种：美元")->box.top() > page.find("招行")->box.top());
    // Every amount keeps clear of the column rules (10 mm margin).
    QCOMPARE(AmountsTouchingRules(page, QRectF(0, 0, 210, 297), {10.5, 50.5, 77.5, 104.5, 124, 151, 170.5, 199.5}),
             QStringList());
    QCOMPARE(lineOf("单位名称："), (QStringList{"单位名称：", "青石工作组", "制表：", "石头人", "打印日期：",
                                           "2004-03-15"}));  // the operation date, as the journal book prints it
}

void TestDailyFunds::reversedSpanRefused()
{
    JournalBooks books;
    fillBooks(books);
    Person person;
    DailyFundsDialog dialog;
    bool stillOpen = false;
    person.steps << [&] {
        dialog.toEdit->setDate(QDate(2004, 3, 14));
        dialog.previewButton->click();
        dialog.windowButton->click();
        stillOpen = dialog.isVisible() || dialog.result() != QDialog::Accepted;
        dialog.cancelButton->click();
    };
    QVERIFY(!dialog.Open());
    QVERIFY(stillOpen);
    QCOMPARE(person.texts(), QStringList(2, "日期颠倒，请重输！"));
    QCOMPARE(person.messages[0].title, QStringLiteral("资金日报表"));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 2);
    QCOMPARE(person.previews, 0);

    // A later start takes the end along; 窗口 then closes the dialog with the span.
    person.clear();
    person.steps << [&] {
        dialog.fromEdit->setDate(QDate(2004, 3, 20));
        dialog.windowButton->click();
    };
    QVERIFY(dialog.Open());
    QCOMPARE(dialog.from(), QDate(2004, 3, 20));
    QCOMPARE(dialog.to(), QDate(2004, 3, 20));
    QVERIFY(person.messages.isEmpty());
}

void TestDailyFunds::windowFollowsTheOperationDate()
{
    JournalBooks books;
    fillBooks(books);
    DailyFundsWindow window(QDate(2004, 3, 1), QDate(2004, 3, 15));
    auto cell = [&window](const QString& account, int column) {
        for (int r = 0; r < window.linesGrid->rowCount(); ++r)
            if (window.linesGrid->item(r, 0)->text() == account)
                return window.linesGrid->item(r, column)->text();
        return QStringLiteral("(no line)");
    };
    // The span as the report prints it: 工行 paid 0.10 and 500 and received 0.20 in it.
    QCOMPARE(window.linesGrid->rowCount(), 12);  // two headings, eight accounts, two totals
    QCOMPARE(cell("工行", 1), QStringLiteral("9,265.54"));
    QCOMPARE(cell("工行", 4), QStringLiteral("500.10"));
    QCOMPARE(cell("工行", 5), QStringLiteral("2"));

    SetOperationDate(QDate(2004, 3, 10));
    Announce().operationDateChanged();
    QCOMPARE(window.from(), QDate(2004, 3, 10));
    QCOMPARE(window.to(), QDate(2004, 3, 10));
    QCOMPARE(cell("建行", 2), QStringLiteral("3,000.01"));
    QCOMPARE(cell("建行", 3), QStringLiteral("2"));
    QCOMPARE(cell("工行", 4), QString());

    // A row written by another module shows at once.
    AddJournalEntry(rowOn10th("建行", 5, 0, 1), std::nullopt);
    QCOMPARE(cell("建行", 4), QStringLiteral("1,000.99"));
    QCOMPARE(cell("建行", 5), QStringLiteral("2"));

    Person person;
    person.pdf = books.folder() + "window.pdf";
    window.printButton->click();
    QCOMPARE(person.previews, 1);
    if (HavePdfToText())
        QVERIFY2(person.pages().value(0).text.contains("日期：2004-03-10"), qPrintable(person.pages().value(0).text));
}

// Each of the journal's writers, as the windows and other modules call it:
// the open window follows by itself, without anyone announcing for it.
void TestDailyFunds::windowFollowsEveryJournalWriter_data()
{
    QTest::addColumn<int>("writer");
    QTest::newRow("新增") << 0;
    QTest::newRow("更改") << 1;
    QTest::newRow("删除") << 2;
    QTest::newRow("插入") << 3;
    QTest::newRow("提现和现金收入") << 4;
    QTest::newRow("科目更名") << 5;
    QTest::newRow("删除科目") << 6;
}

void TestDailyFunds::windowFollowsEveryJournalWriter()
{
    QFETCH(int, writer);
    JournalBooks books;
    fillBooks(books);
    DailyFundsWindow window(QDate(2004, 3, 10), QDate(2004, 3, 10));
    const QStringList before = cellsOf(window);
    const qint64 payment = rowidOf("建行", 4);  // 999.99 paid on the 10th
    QVERIFY(payment > 0);
    switch (writer) {
    case 0:
        AddJournalEntry(rowOn10th("建行", 5, 12.34, 0), std::nullopt);
        break;
    case 1:
        ChangeJournalEntry(payment, rowOn10th("建行", 4, 0, 500));
        break;
    case 2:
        DeleteJournalEntry(St.UnitName, "建行", 2004, 3, payment);
        break;
    case 3:
        InsertJournalEntry(rowOn10th("建行", 2, 3, 0));
        break;
    case 4:
        AddJournalEntry(rowOn10th("工行", 4, 0, 20), CashAccountOf(St.UnitName));
        break;
    case 5:
        ChangeAccount(St.UnitName, books.scalar("select rowid from 日记帐菜单 where 科目名称 = '建行'").toLongLong(),
                      {"建设银行", "人民币", "", "银行"});
        break;
    case 6:
        DeleteAccount(St.UnitName, "建行");
        break;
    }
    // What a window opened now shows, and the write changed it.
    const DailyFundsWindow fresh(QDate(2004, 3, 10), QDate(2004, 3, 10));
    QVERIFY(cellsOf(fresh) != before);
    QCOMPARE(cellsOf(window), cellsOf(fresh));
}

QTEST_MAIN(TestDailyFunds)
#include "tst_daily_funds.moc"
