// Inserting an entry under a chosen voucher number, closing and reopening a
// month, and moving the operation date.

#include "JournalFixture.h"
#include "journal/MonthClosingDialog.h"
#include "journal/JournalWindow.h"
#include "journal/InsertionDialog.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "shell/MainWindow.h"
#include "shell/OperationDateDialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTabBar>
#include <QTest>

namespace {

const QString kCash = QStringLiteral("现金");

struct Typed {
    QString voucher;
    QString summary;
    QString debit;
    QString credit;
    QDate date;  // invalid: keep what the dialog proposes
};

// The journal window, showing the account's tab.
JournalWindow* journalOn(JournalBooks& books, const QString& account)
{
    JournalWindow* journal = books.openJournal();
    for (int i = 0; i < journal->accountTabs->count(); ++i)
        if (journal->accountTabs->tabText(i) == account)
            journal->accountTabs->setCurrentIndex(i);
    return journal;
}

// Presses 插入 in the journal window, types into the dialog and presses 确定.
// Returns whether the dialog closed with the entry written.
bool insertEntry(JournalBooks& books, const Typed& typed, QDate* proposedDate = nullptr)
{
    JournalWindow* journal = journalOn(books, kCash);
    bool accepted = false;
    SetShowModalHandler([&](QDialog* d) {
        auto* f = qobject_cast<InsertionDialog*>(d);
        if (!f)
            return int(QDialog::Rejected);
        if (proposedDate)
            *proposedDate = f->dateEdit->date();
        f->setResult(QDialog::Rejected);
        f->voucherEdit->setText(typed.voucher);
        f->summaryEdit->setText(typed.summary);
        f->debitEdit->setText(typed.debit);
        f->creditEdit->setText(typed.credit);
        if (typed.date.isValid())
            f->dateEdit->setDate(typed.date);
        f->confirm();
        accepted = f->result() == QDialog::Accepted;
        return f->result();
    });
    journal->buttonClicked(ListCommand::Insert);
    SetShowModalHandler({});
    return accepted;
}

// The summaries of an account's month in voucher order.
QStringList summaries(JournalBooks& books, const QString& account, int year, int month)
{
    return books
        .joined("select 摘要 from 日记帐 where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ? order by 凭证编号",
                {St.UnitName, account, year, month}, "|")
        .split('|', Qt::SkipEmptyParts);
}

// Vouchers 1-5 of March 2004 in the cash account, 100.00 received each.
void fiveVouchers(JournalBooks& books)
{
    books.addAccount(kCash, kCash);
    for (int v = 1; v <= 5; ++v)
        books.addEntry(kCash, 2004, 3, v, v, 100, 0);
}

// Whether the journal window lets a command through: 插入 reaches the dialog.
bool journalAcceptsCommands(JournalWindow* journal)
{
    bool opened = false;
    SetShowModalHandler([&](QDialog* d) {
        opened = d == The<InsertionDialog>();
        return int(QDialog::Rejected);
    });
    journal->buttonClicked(ListCommand::Insert);
    SetShowModalHandler({});
    return opened;
}

int closedRows(JournalBooks& books)
{
    return books.scalar("select count(*) from 日记帐 where 结帐 = 1").toInt();
}

}  // namespace

class TestInsertClose : public QObject {
    Q_OBJECT
private slots:
    void insertRenumbersOnlyItsMonth_data();
    void insertRenumbersOnlyItsMonth();
    void insertChecksEveryLaterBalance_data();
    void insertChecksEveryLaterBalance();
    void insertRefusals_data();
    void insertRefusals();
    void refusedRowLeavesNoGap();

    void closingMarksTheWholeMonth();
    void writesRefusedInAMonthClosedMeanwhile();
    void emptyMonthStaysWorkable();
    void yearListHoldsOperationYear_data();
    void yearListHoldsOperationYear();

    void operationDate_data();
    void operationDate();
};

// ---------------------------------------------------------------------------

void TestInsertClose::insertRenumbersOnlyItsMonth_data()
{
    QTest::addColumn<int>("voucher");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("into the middle") << 3 << QStringList{"第1号", "第2号", "补记", "第3号", "第4号", "第5号"};
    QTest::newRow("before the first") << 1 << QStringList{"补记", "第1号", "第2号", "第3号", "第4号", "第5号"};
    QTest::newRow("one above the highest") << 6 << QStringList{"第1号", "第2号", "第3号", "第4号", "第5号", "补记"};
}

void TestInsertClose::insertRenumbersOnlyItsMonth()
{
    QFETCH(int, voucher);
    QFETCH(QStringList, order);
    JournalBooks books;
    MessageRecorder person;
    fiveVouchers(books);
    // Neighbours with the same numbers: another account, month, year and unit.
    const QString otherUnit = QStringLiteral("别的组");
    books.addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    books.addAccount(kCash, kCash, QStringLiteral("人民币"), otherUnit);
    for (int v = 3; v <= 4; ++v) {
        books.addEntry(QStringLiteral("工行"), 2004, 3, v, v, 10, 0);
        books.addEntry(kCash, 2004, 2, v, v, 10, 0);
        books.addEntry(kCash, 2003, 3, v, v, 10, 0);
        books.addEntry(kCash, 2004, 3, v, v, 10, 0, false, otherUnit);
    }

    QDate proposed;
    QVERIFY(insertEntry(books, {QString::number(voucher), "补记", "50", "", {}}, &proposed));
    QCOMPARE(proposed, St.OperationDate);
    QVERIFY(person.messages.isEmpty());

    QCOMPARE(books.vouchers(kCash, 2004, 3), QList<int>({1, 2, 3, 4, 5, 6}));
    QCOMPARE(summaries(books, kCash, 2004, 3), order);
    const QList<int> untouched{3, 4};
    QCOMPARE(books.vouchers(QStringLiteral("工行"), 2004, 3), untouched);
    QCOMPARE(books.vouchers(kCash, 2004, 2), untouched);
    QCOMPARE(books.vouchers(kCash, 2003, 3), untouched);
    QCOMPARE(books.vouchers(kCash, 2004, 3, otherUnit), untouched);

    const QString row = books.joined("select 日期, 年, 月, 日, 借方, 贷方, 方向, 操作员, 结帐 from 日记帐 where 摘要 = '补记'");
    QCOMPARE(row, QStringLiteral("2004-03-15,2004,3,15,50,0,借,石头人,0"));

    // The journal window shows the month with its cursor on the new entry.
    Dataset& shown = *DataModule1->ZhangCe;
    QCOMPARE(shown.recordCount(), 6);
    QCOMPARE(shown.value(QStringLiteral("摘要")).toString(), QStringLiteral("补记"));
    QCOMPARE(shown.value(QStringLiteral("凭证编号")).toInt(), voucher);
}

void TestInsertClose::insertChecksEveryLaterBalance_data()
{
    // Vouchers 1-3: +100.10, -80.20, +500.40; final balance 520.30. The payment
    // goes in as voucher 2, where the balance before it is only 100.10.
    QTest::addColumn<QString>("payment");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("direction");
    // Every running balance from the insertion on must stay covered: after
    // the payment 100.10 − P, after voucher 3 (now 3) 19.90 − P.
    QTest::newRow("the lowest later balance exactly zero") << "19.90" << true << "借";
    QTest::newRow("a later balance one cent below zero") << "19.91" << false << "";
    QTest::newRow("below zero at the insertion point only") << "300" << false << "";
    QTest::newRow("final balance one cent short") << "520.31" << false << "";
}

void TestInsertClose::insertChecksEveryLaterBalance()
{
    QFETCH(QString, payment);
    QFETCH(bool, accepted);
    QFETCH(QString, direction);
    JournalBooks books;
    MessageRecorder person;
    books.addAccount(kCash, kCash);
    books.addEntry(kCash, 2004, 3, 1, 1, 100.10, 0);
    books.addEntry(kCash, 2004, 3, 2, 2, 0, 80.20);
    books.addEntry(kCash, 2004, 3, 3, 3, 500.40, 0);

    QCOMPARE(insertEntry(books, {"2", "付款", "", payment, {}}), accepted);
    if (accepted) {
        QVERIFY(person.messages.isEmpty());
        QCOMPARE(books.vouchers(kCash, 2004, 3), QList<int>({1, 2, 3, 4}));
        QCOMPARE(books.scalar("select 方向 from 日记帐 where 摘要 = '付款'").toString(), direction);
        QCOMPARE(books.scalar("select 凭证编号 from 日记帐 where 摘要 = '付款'").toInt(), 2);
    } else {
        QCOMPARE(person.texts(), QStringList{"最后余额为负数，请重新输入！"});
        QCOMPARE(person.messages[0].flags, 16);
        QCOMPARE(person.beeps, 1);
        QCOMPARE(summaries(books, kCash, 2004, 3), QStringList({"第1号", "第2号", "第3号"}));
    }
}

void TestInsertClose::insertRefusals_data()
{
    QTest::addColumn<QString>("voucher");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("flags");
    const QDate start(2004, 3, 15);
    const QString empty = QStringLiteral("摘要不能为空，请重新输入！");
    const QString ahead = QStringLiteral("不能超前作业！");
    const QString month = QStringLiteral("日期不在本操作月份，请重新输入！");
    const QString range = QStringLiteral("凭证编号超出范围，请重新输入！");
    QTest::newRow("empty summary") << "3" << "" << start << empty << 16;
    QTest::newRow("blank summary") << "3" << "  " << start << empty << 16;
    QTest::newRow("day after the start date") << "3" << "补记" << start.addDays(1) << ahead << 48;
    QTest::newRow("earlier month") << "3" << "补记" << QDate(2004, 2, 28) << month << 48;
    QTest::newRow("same month a year earlier") << "3" << "补记" << QDate(2003, 3, 15) << month << 48;
    QTest::newRow("number 0") << "0" << "补记" << start << range << 48;
    QTest::newRow("no number") << "" << "补记" << start << range << 48;
    QTest::newRow("two above the highest") << "7" << "补记" << start << range << 48;
    // The checks run in a fixed order: the first failing one speaks.
    QTest::newRow("summary before date") << "0" << "" << start.addDays(1) << empty << 16;
    QTest::newRow("future before month") << "0" << "补记" << QDate(2004, 4, 1) << ahead << 48;
    QTest::newRow("month before number") << "0" << "补记" << QDate(2004, 1, 5) << month << 48;
}

void TestInsertClose::insertRefusals()
{
    QFETCH(QString, voucher);
    QFETCH(QString, summary);
    QFETCH(QDate, date);
    QFETCH(QString, message);
    QFETCH(int, flags);
    JournalBooks books;
    MessageRecorder person;
    fiveVouchers(books);
    const int rows = books.scalar("select count(*) from 日记帐").toInt();

    QVERIFY(!insertEntry(books, {voucher, summary, "10", "", date}));
    QCOMPARE(person.texts(), QStringList{message});
    QCOMPARE(person.messages[0].title, QStringLiteral("插入"));
    QCOMPARE(person.messages[0].flags, flags);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), rows);
    QCOMPARE(summaries(books, kCash, 2004, 3), QStringList({"第1号", "第2号", "第3号", "第4号", "第5号"}));
}

void TestInsertClose::refusedRowLeavesNoGap()
{
    JournalBooks books;
    MessageRecorder person;
    fiveVouchers(books);
    books.breakWrites("t", "日记帐", "insert", "模拟故障", "new.摘要 = '故障'");

    QVERIFY(!insertEntry(books, {"2", "故障", "10", "", {}}));
    QCOMPARE(person.messages.size(), 1);
    QVERIFY(person.messages[0].text.contains("模拟故障"));
    QCOMPARE(person.messages[0].flags, 16);
    QCOMPARE(summaries(books, kCash, 2004, 3), QStringList({"第1号", "第2号", "第3号", "第4号", "第5号"}));
    QCOMPARE(books.vouchers(kCash, 2004, 3), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 5);

    // The dialog is usable again straight away.
    person.clear();
    QVERIFY(insertEntry(books, {"2", "补记", "10", "", {}}));
    QVERIFY(person.messages.isEmpty());
    QCOMPARE(summaries(books, kCash, 2004, 3), QStringList({"第1号", "补记", "第2号", "第3号", "第4号", "第5号"}));
}

// ---------------------------------------------------------------------------

void TestInsertClose::closingMarksTheWholeMonth()
{
    JournalBooks books;
    MessageRecorder person;
    const QString otherUnit = QStringLiteral("别的组");
    books.addAccount(kCash, kCash);
    books.addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    const QList<qint64> march{books.addEntry(kCash, 2004, 3, 1, 1, 100, 0),
                              books.addEntry(kCash, 2004, 3, 9, 2, 0, 20),
                              books.addEntry(QStringLiteral("工行"), 2004, 3, 2, 1, 50, 0),
                              books.addEntry(kCash, 2004, 3, 3, 1, 70, 0, false, otherUnit)};
    books.addEntry(kCash, 2004, 2, 3, 1, 10, 0);
    books.addEntry(kCash, 2004, 4, 3, 1, 10, 0);
    books.addEntry(kCash, 2003, 3, 3, 1, 10, 0);
    JournalWindow* journal = journalOn(books, kCash);
    QVERIFY(journalAcceptsCommands(journal));

    MonthClosingDialog closing;
    closing.show();
    QCOMPARE(closing.yearBox->currentText(), QStringLiteral("2004"));
    QCOMPARE(closing.monthBox->currentText(), QStringLiteral("3"));
    closing.closeMonth();
    QVERIFY(!closing.isVisible());
    QCOMPARE(person.texts(), QStringList{"结帐成功！"});
    QCOMPARE(person.messages[0].title, QStringLiteral("结帐"));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(closedRows(books), march.size());
    for (qint64 rowid : march)
        QCOMPARE(books.scalar("select 结帐 from 日记帐 where rowid = ?", {rowid}).toInt(), 1);

    // The open journal window has reloaded and now refuses its commands.
    person.clear();
    journal->buttonClicked(ListCommand::Add);
    QCOMPARE(person.texts(), QStringList{"本月已结帐不能操作！"});
    QCOMPARE(person.beeps, 1);

    // Closing by the title bar does nothing.
    person.clear();
    closing.show();
    closing.close();
    QVERIFY(!closing.isVisible());
    QVERIFY(person.messages.isEmpty());
    QCOMPARE(closedRows(books), march.size());

    // Esc reopens the proposed month.
    closing.show();
    QTest::keyClick(&closing, Qt::Key_Escape);
    QVERIFY(!closing.isVisible());
    QCOMPARE(person.texts(), QStringList{"取消结帐成功！"});
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(closedRows(books), 0);
    QVERIFY(journalAcceptsCommands(journal));
}

// Another cashier closes the month after this one's window read it open:
// every write to the month is refused as it is made, and writes nothing.
void TestInsertClose::writesRefusedInAMonthClosedMeanwhile()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const qint64 first = books.addEntry(kCash, 2004, 3, 1, 1, 100, 0);
    books.addEntry(kCash, 2004, 3, 9, 2, 0, 20);
    MarkMonthClosed(2004, 3, true);

    JournalRow row;
    row.unit = St.UnitName;
    row.account = kCash;
    row.year = 2004;
    row.month = 3;
    row.day = 5;
    row.date = QDate(2004, 3, 5);
    row.voucher = 2;
    row.summary = QStringLiteral("迟到的一笔");
    row.debitCents = 3000;
    const QList<std::pair<const char*, std::function<void()>>> writes{
        {"新增", [&] { AddJournalEntry(row, std::nullopt); }},
        {"插入", [&] { InsertJournalEntry(row); }},
        {"更改", [&] { ChangeJournalEntry(first, row); }},
        {"删除", [&] { DeleteJournalEntry(St.UnitName, kCash, 2004, 3, first); }},
    };
    const QString before = books.joined("select 凭证编号, 日, 借方, 贷方, 摘要 from 日记帐 order by rowid", {}, "|");
    for (const auto& [name, write] : writes) {
        QString refusal;
        try {
            write();
        } catch (const DbError& e) {
            refusal = e.text();
        }
        QVERIFY2(refusal.contains(QStringLiteral("本月已结帐不能操作")), name);
        QCOMPARE(books.joined("select 凭证编号, 日, 借方, 贷方, 摘要 from 日记帐 order by rowid", {}, "|"), before);
    }
    CompareTotalsWithRows();

    // Reopened, the month takes the entry again.
    MarkMonthClosed(2004, 3, false);
    AddJournalEntry(row, std::nullopt);
    QCOMPARE(books.vouchers(kCash, 2004, 3), (QList<int>{1, 2, 3}));
}

void TestInsertClose::emptyMonthStaysWorkable()
{
    JournalBooks books;
    MessageRecorder person;
    books.addAccount(kCash, kCash);
    books.addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    books.addEntry(QStringLiteral("工行"), 2004, 3, 2, 1, 50, 0);
    books.addEntry(kCash, 2004, 2, 2, 1, 50, 0);
    JournalWindow* journal = journalOn(books, kCash);  // empty in March

    MonthClosingDialog closing;
    closing.show();
    closing.closeMonth();
    QCOMPARE(closedRows(books), 1);
    person.clear();
    QVERIFY(journalAcceptsCommands(journal));
    QVERIFY(person.messages.isEmpty());
}

void TestInsertClose::yearListHoldsOperationYear_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("2004") << QDate(2004, 3, 15) << "2003" << "2030";
    QTest::newRow("beyond 2030") << QDate(2031, 1, 10) << "2003" << "2041";
    QTest::newRow("before 2003") << QDate(2002, 5, 1) << "2002" << "2030";
}

void TestInsertClose::yearListHoldsOperationYear()
{
    QFETCH(QDate, start);
    QFETCH(QString, first);
    QFETCH(QString, last);
    JournalBooks books(start);
    MessageRecorder person;
    books.addAccount(kCash, kCash);
    const qint64 row = books.addEntry(kCash, start.year(), start.month(), 1, 1, 10, 0);

    MonthClosingDialog closing;
    closing.show();
    QComboBox* years = closing.yearBox;
    QCOMPARE(years->itemText(0), first);
    QCOMPARE(years->itemText(years->count() - 1), last);
    QCOMPARE(years->currentText(), QString::number(start.year()));
    closing.closeMonth();
    QCOMPARE(books.scalar("select 结帐 from 日记帐 where rowid = ?", {row}).toInt(), 1);
}

// ---------------------------------------------------------------------------

void TestInsertClose::operationDate_data()
{
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("shown");
    QTest::newRow("tomorrow") << QDate(2004, 3, 16) << true << 3;
    QTest::newRow("the start date") << QDate(2004, 3, 15) << false << 3;
    QTest::newRow("an earlier month") << QDate(2004, 2, 10) << false << 2;
    QTest::newRow("an earlier year") << QDate(2003, 12, 31) << false << 1;
}

void TestInsertClose::operationDate()
{
    QFETCH(QDate, picked);
    QFETCH(bool, refused);
    QFETCH(int, shown);
    MainWindow main;
    Form1 = &main;
    JournalBooks books;  // starts on 2004-03-15
    MessageRecorder person;
    books.addAccount(kCash, kCash);
    for (int v = 1; v <= 3; ++v)
        books.addEntry(kCash, 2004, 3, v, v, 10, 0);
    for (int v = 1; v <= 2; ++v)
        books.addEntry(kCash, 2004, 2, v, v, 10, 0);
    books.addEntry(kCash, 2003, 12, 31, 1, 10, 0);
    const QDate before(2004, 3, 1);
    SetOperationDate(before);
    main.setPanelText(0, QStringLiteral("操作日期:2004-03-01"));
    JournalWindow* journal = books.openJournal();
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 3);

    OperationDateDialog dateDialog;
    dateDialog.show();
    QCOMPARE(dateDialog.calendar->selectedDate(), before);
    dateDialog.calendar->setSelectedDate(picked);
    dateDialog.confirm();
    QVERIFY(!dateDialog.isVisible());

    const QDate now = refused ? before : picked;
    QCOMPARE(St.OperationDate, now);
    QCOMPARE(int(St.Year), now.year());
    QCOMPARE(int(St.Month), now.month());
    QCOMPARE(int(St.Day), now.day());
    QCOMPARE(main.panelText(0), "操作日期:" + now.toString("yyyy-MM-dd"));
    if (refused) {
        QCOMPARE(person.texts(), QStringList{"不能超前作业！"});
        QCOMPARE(person.messages[0].title, QStringLiteral("操作日期"));
        QCOMPARE(person.messages[0].flags, 48);
        QCOMPARE(person.beeps, 1);
    } else {
        QVERIFY(person.messages.isEmpty());
    }
    Dataset& rows = *DataModule1->ZhangCe;
    QCOMPARE(rows.recordCount(), shown);
    QCOMPARE(journal->CountBox->text(), QString::number(shown));
    for (int i = 0; i < rows.recordCount(); ++i)
        QCOMPARE(rows.valueAt(i, rows.fieldIndex("月")).toInt(), now.month());
}

QTEST_MAIN(TestInsertClose)
#include "tst_insert_close.moc"
