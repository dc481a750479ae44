// Balances that hold at every position: each of the four writes is refused
// when any running balance of the account from the written entry on would
// fall below 0, later months included; the month totals beside the rows
// always agree with them; account names told apart without regard to case;
// and a book of the previous version brought up to date when it is opened.

#include "CreateDatabase.h"
#include "JournalFixture.h"
#include "core/BookVersion.h"
#include "core/BulkJournalLoad.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/Accounts.h"
#include "journal/JournalWindow.h"
#include "journal/AccountEditor.h"
#include "journal/InsertionDialog.h"
#include "journal/EntryEditor.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"

#include <QDateEdit>
#include <QFile>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QUuid>

namespace {

const QString kBank = QStringLiteral("工行");

// Every row of the books as text, to see that a refused write changed nothing.
QString snapshot(JournalBooks& books)
{
    return books.joined("select rowid, 科目名称, 年, 月, 凭证编号, 借方, 贷方 from 日记帐 order by rowid", {}, "|");
}

// The journal window on the bank account, the cursor on a voucher.
JournalWindow* journalAt(JournalBooks& books, int voucher)
{
    JournalWindow* journal = books.openJournal();
    journal->accountChosen();
    if (voucher > 0)
        DataModule1->ZhangCe->locate({"凭证编号"}, {voucher});
    return journal;
}

// Amounts as a cashier types them: "+12.5" into 借方金额, "-12.5" into 贷方金额.
void type(EditX* debit, EditX* credit, const QString& amount)
{
    (amount.startsWith('+') ? debit : credit)->setText(amount.mid(1));
}

// Drives one of the four writes through the journal window and its dialogs.
void write(JournalBooks& books, const QString& writer, int voucher, const QString& amount)
{
    JournalWindow* journal = journalAt(books, voucher);
    SetShowModalHandler([&](QDialog* d) {
        if (auto* editor = qobject_cast<EntryEditor*>(d)) {
            editor->summaryEdit->setText("改动");
            editor->debitEdit->clear();
            editor->creditEdit->clear();
            type(editor->debitEdit, editor->creditEdit, amount);
            editor->confirm();
        } else if (auto* insert = qobject_cast<InsertionDialog*>(d)) {
            insert->voucherEdit->setText(QString::number(voucher));
            insert->summaryEdit->setText("补记");
            type(insert->debitEdit, insert->creditEdit, amount);
            insert->confirm();
        }
        return d->result();
    });
    const QHash<QString, ListCommand> commands{{"新增", ListCommand::Add}, {"更改", ListCommand::Change},
                                               {"删除", ListCommand::Delete}, {"插入", ListCommand::Insert}};
    QVERIFY2(commands.contains(writer), qPrintable(writer));
    journal->buttonClicked(commands.value(writer));
    SetShowModalHandler({});
}

}  // namespace

class TestBalances : public QObject {
    Q_OBJECT
private slots:
    void everyWriteKeepsEveryLaterBalance_data();
    void everyWriteKeepsEveryLaterBalance();
    void aBookThatAlreadyDipsIsJudgedFromTheWrite_data();
    void aBookThatAlreadyDipsIsJudgedFromTheWrite();
    void totalsAlwaysAgreeWithTheRows();
    void oneWriterStoresRowsAlike();

    void namesDifferingOnlyInCase_data();
    void namesDifferingOnlyInCase();
    void renameToAnotherCaseOfItsOwnName();
    void bookHoldingBothCasesActsOnTheExactName();

    void olderBookIsUpgradedOnOpening();
    void failedUpgradeLeavesTheBookAsItWas();
    void booksWriteThroughALogAndRestAsOneFile();
};

void TestBalances::everyWriteKeepsEveryLaterBalance_data()
{
    // February: +100. March (the operation month): voucher 1 +50, voucher 2 −30.
    // April (a later month): one payment. Running: 100 | 150, 120 | 120 − April.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("voucher");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("april");
    QTest::addColumn<QString>("refusal");  // empty: accepted
    const QString add = "余额为负数，请重新输入！", insert = "最后余额为负数，请重新输入！",
                  remove = "余额为负数，不能删除！";
    QTest::newRow("新增 brings April to exactly 0") << "新增" << 0 << "-20" << 100.0 << "";
    QTest::newRow("新增 leaves April a cent short") << "新增" << 0 << "-20.01" << 100.0 << add;
    QTest::newRow("更改 of voucher 1 brings April to 0") << "更改" << 1 << "+30" << 100.0 << "";
    QTest::newRow("更改 of voucher 1 leaves April a cent short") << "更改" << 1 << "+29.99" << 100.0 << add;
    QTest::newRow("插入 before voucher 1 brings April to 0") << "插入" << 1 << "-20" << 100.0 << "";
    QTest::newRow("插入 leaves April a cent short") << "插入" << 1 << "-20.01" << 100.0 << insert;
    QTest::newRow("删除 of voucher 1 brings April to 0") << "删除" << 1 << "" << 70.0 << "";
    QTest::newRow("删除 of voucher 1 leaves April a cent short") << "删除" << 1 << "" << 70.01 << remove;
    // Without April, and a receipt of 200 as voucher 3: changing voucher 1 to
    // a payment of 160 leaves −60 after it, although the month ends above 0.
    QTest::newRow("更改 below 0 inside the month only") << "更改" << 1 << "-160" << 0.0 << add;
}

void TestBalances::everyWriteKeepsEveryLaterBalance()
{
    QFETCH(QString, writer);
    QFETCH(int, voucher);
    QFETCH(QString, amount);
    QFETCH(double, april);
    QFETCH(QString, refusal);
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kBank, "银行");
    books.addEntry(kBank, 2004, 2, 10, 1, 100, 0);
    books.addEntry(kBank, 2004, 3, 1, 1, 50, 0);
    books.addEntry(kBank, 2004, 3, 2, 2, 0, 30);
    if (april > 0)
        books.addEntry(kBank, 2004, 4, 1, 1, 0, april);
    else
        books.addEntry(kBank, 2004, 3, 3, 3, 200, 0);
    St.StartDate = QDate(2004, 4, 30);
    const QString before = snapshot(books);
    MessageRecorder person;

    write(books, writer, voucher, amount);

    if (refusal.isEmpty()) {
        const QStringList shown = person.texts();
        QVERIFY2(shown.isEmpty() || shown == QStringList{"请问是否要删除？"}, qPrintable(shown.join('|')));
        QVERIFY(snapshot(books) != before);
        QCOMPARE(BalanceBeforeMonthCents(St.UnitName, kBank, 2004, 5), 0);  // each accepted case ends at exactly 0
    } else {
        QCOMPARE(person.texts().value(0), refusal);
        QCOMPARE(person.messages.value(0).flags, 16);
        QCOMPARE(snapshot(books), before);
    }
    CompareTotalsWithRows();
}

void TestBalances::aBookThatAlreadyDipsIsJudgedFromTheWrite_data()
{
    // A book kept elsewhere and brought in: February +100; March voucher 1
    // −300 (running −200), voucher 2 +400 (running 200). A write is refused
    // only for what it does from its own place on.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("voucher");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("新增 after the dip") << "新增" << 0 << "+10" << "";
    QTest::newRow("新增 down to exactly 0") << "新增" << 0 << "-200" << "";
    QTest::newRow("新增 a cent below 0") << "新增" << 0 << "-200.01" << "余额为负数，请重新输入！";
    QTest::newRow("更改 of voucher 2 still below 0") << "更改" << 2 << "+150" << "余额为负数，请重新输入！";
    QTest::newRow("更改 of voucher 2 up to 0") << "更改" << 2 << "+200" << "";
    QTest::newRow("插入 before the dip making it deeper") << "插入" << 1 << "-1" << "最后余额为负数，请重新输入！";
    QTest::newRow("插入 before the dip lifting it") << "插入" << 1 << "+250" << "";
    QTest::newRow("删除 of the dip") << "删除" << 1 << "" << "";
}

void TestBalances::aBookThatAlreadyDipsIsJudgedFromTheWrite()
{
    QFETCH(QString, writer);
    QFETCH(int, voucher);
    QFETCH(QString, amount);
    QFETCH(QString, refusal);
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kBank, "银行");
    books.addEntry(kBank, 2004, 2, 10, 1, 100, 0);
    books.addEntry(kBank, 2004, 3, 1, 1, 0, 300);
    books.addEntry(kBank, 2004, 3, 2, 2, 400, 0);
    const QString before = snapshot(books);
    MessageRecorder person;

    write(books, writer, voucher, amount);

    if (refusal.isEmpty()) {
        QVERIFY2(!person.texts().contains(QStringLiteral("余额为负数，请重新输入！")), qPrintable(person.texts().join('|')));
        QVERIFY(snapshot(books) != before);
    } else {
        QCOMPARE(person.texts().value(0), refusal);
        QCOMPARE(snapshot(books), before);
    }
    CompareTotalsWithRows();
}

// Random receipts, payments, changes, insertions and deletions in three
// accounts over four months: appended after the last of their month (under a
// new number or the last one again), inserted inside it, one at a time or
// several in a bulk load (finished, or abandoned and taken back); after
// each step the kept totals equal the rows', and the triggers are in force.
void TestBalances::totalsAlwaysAgreeWithTheRows()
{
    JournalBooks books(QDate(2004, 3, 15));
    QRandomGenerator random(20041215);
    const QStringList accounts{"工行", "农行", "现金"};
    auto writeOne = [&] {
        const QString account = accounts[random.bounded(3)];
        const int month = 1 + random.bounded(4);
        const QList<int> numbers = books.vouchers(account, 2004, month);
        const double amount = random.bounded(100000) / 100.0;
        JournalRow row;
        row.unit = St.UnitName;
        row.account = account;
        row.year = 2004;
        row.month = month;
        row.day = 1 + random.bounded(28);
        row.date = QDate(2004, month, row.day);
        (random.bounded(2) ? row.debitCents : row.creditCents) = ToCents(amount);
        switch (numbers.isEmpty() ? 0 : random.bounded(5)) {
        case 0:  // append under the next number
            row.voucher = NextVoucherNumber(St.UnitName, account, 2004, month);
            AppendJournalRow(row);
            break;
        case 1:  // append under the last number again: after it by rowid
            row.voucher = numbers.last();
            AppendJournalRow(row);
            break;
        case 2:  // change
            ChangeJournalRow(books.scalar("select rowid from 日记帐 where 科目名称 = ? and 月 = ? and 凭证编号 = ?",
                                          {account, month, numbers[random.bounded(int(numbers.size()))]})
                                 .toLongLong(),
                             row);
            break;
        case 3:  // insert
            row.voucher = numbers[random.bounded(int(numbers.size()))];
            OpenVoucherGap(St.UnitName, account, 2004, month, row.voucher);
            AppendJournalRow(row);
            break;
        default: {  // delete with renumbering
            const int v = numbers[random.bounded(int(numbers.size()))];
            books.exec("delete from 日记帐 where 科目名称 = ? and 月 = ? and 凭证编号 = ?", {account, month, v});
            CloseVoucherGap(St.UnitName, account, 2004, month, v);
        }
        }
    };
    QSqlDatabase db = QSqlDatabase::database(DataModule1->ADOC);
    for (int step = 0; step < 160; ++step) {
        const QString before = snapshot(books);
        const int kind = random.bounded(8);
        {
            Transaction t(DataModule1->ADOC);
            if (kind < 6) {
                writeOne();
            } else {
                BulkJournalLoad load(DataModule1->ADOC);
                for (int n = 2 + random.bounded(5); n > 0; --n)
                    writeOne();
                QVERIFY(MonthTotalsSuspended(db));
                if (kind == 6)
                    load.finish();
            }
            t.commit();
        }
        if (kind == 7)
            QCOMPARE(snapshot(books), before);  // the abandoned load took its rows back
        QVERIFY(!MonthTotalsSuspended(db));
        QCOMPARE(books.scalar("select count(*) from 日记帐月计_待算").toInt(), 0);
        CompareTotalsWithRows();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QString("after step %1").arg(step)));
    }
    // Renaming and deleting an account move and drop its totals too.
    const qint64 rowid = AddAccount(St.UnitName, {"工行", "人民币", "", "银行"});
    ChangeAccount(St.UnitName, rowid, {"建行", "人民币", "", "银行"});
    CompareTotalsWithRows();
    DeleteAccount(St.UnitName, "建行");
    CompareTotalsWithRows();
    QCOMPARE(books.scalar("select count(*) from 日记帐月计 where 科目名称 in ('工行', '建行')").toInt(), 0);
}

// The editor and the insertion store a row alike: empty names as '', never
// NULL; amounts in whole cents, the empty side 0.
void TestBalances::oneWriterStoresRowsAlike()
{
    SKIP_ON_SERVER();  // how SQLite stores each value
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kBank, "银行");
    write(books, "新增", 0, "+12.34");
    write(books, "插入", 1, "+0.5");
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    QVERIFY(q.exec("select 凭证分类, 结算方式, 备注, 借方, 贷方, typeof(凭证分类), typeof(贷方) from 日记帐 order by 凭证编号"));
    QList<double> debits;
    while (q.next()) {
        QCOMPARE(q.value(5).toString(), QStringLiteral("text"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("real"));
        QCOMPARE(q.value(0).toString(), QString());
        QCOMPARE(q.value(1).toString(), QString());
        QCOMPARE(q.value(2).toString(), QString());
        QCOMPARE(q.value(4).toDouble(), 0.0);
        debits << q.value(3).toDouble();
    }
    QCOMPARE(debits, (QList<double>{0.5, 12.34}));
}

void TestBalances::namesDifferingOnlyInCase_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("ABC, then abc") << "ABC" << "abc";
    QTest::newRow("abc, then ABC") << "abc" << "ABC";
    QTest::newRow("Chinese and Latin mixed") << "工行abc" << "工行ABC";
}

void TestBalances::namesDifferingOnlyInCase()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    JournalBooks books;
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    auto add = [&](const QString& name) {
        SetShowModalHandler([&](QDialog*) {
            The<AccountEditor>()->nameEdit->setText(name);
            The<AccountEditor>()->currencyEdit->setText("人民币");
            The<AccountEditor>()->confirm();
            return The<AccountEditor>()->result();
        });
        journal->addAccount();
        SetShowModalHandler({});
    };
    add(first);
    QVERIFY(person.messages.isEmpty());
    add(second);
    QCOMPARE(person.texts(), QStringList{"科目名称已存在！"});
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(books.joined("select 科目名称 from 日记帐菜单 order by rowid"), first);
    QCOMPARE(journal->accountTabs->count(), 1);
}

void TestBalances::renameToAnotherCaseOfItsOwnName()
{
    JournalBooks books;
    books.addAccount("abc", "银行");
    books.addEntry("abc", 2004, 3, 1, 1, 10, 0);
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    SetShowModalHandler([&](QDialog*) {
        The<AccountEditor>()->nameEdit->setText("ABC");
        The<AccountEditor>()->confirm();
        return The<AccountEditor>()->result();
    });
    journal->changeAccount();
    SetShowModalHandler({});
    QCOMPARE(person.texts(), QStringList{"请问是否把 abc 更改为 ABC ?"});
    QCOMPARE(journal->SelectedTab(), QStringLiteral("ABC"));
    QCOMPARE(books.scalar("select 科目名称 from 日记帐").toString(), QStringLiteral("ABC"));
    QCOMPARE(AccountBalanceCents(St.UnitName, "ABC"), 1000);
}

// A book made before names were told apart without regard to case may hold
// both; the tab's exact name decides which account a command acts on.
void TestBalances::bookHoldingBothCasesActsOnTheExactName()
{
    JournalBooks books;
    books.addAccount("ABC", "银行");
    books.addAccount("abc", "现金");
    books.addEntry("ABC", 2004, 3, 1, 1, 100, 0);
    books.addEntry("abc", 2004, 3, 1, 1, 7, 0);
    JournalWindow* journal = books.openJournal();
    journal->accountTabs->setCurrentIndex(1);
    QCOMPARE(journal->SelectedTab(), QStringLiteral("abc"));
    QCOMPARE(journal->SelectedClass(), QStringLiteral("现金"));
    MessageRecorder person;

    // Renaming tab "abc" renames that account and carries its entry only.
    QString shownName;
    bool shownCash = false;
    SetShowModalHandler([&](QDialog*) {
        shownName = The<AccountEditor>()->nameEdit->text();
        shownCash = The<AccountEditor>()->cashButton->isChecked();
        The<AccountEditor>()->nameEdit->setText("零用");
        The<AccountEditor>()->confirm();
        return The<AccountEditor>()->result();
    });
    journal->changeAccount();
    SetShowModalHandler({});
    QCOMPARE(shownName, QStringLiteral("abc"));
    QVERIFY(shownCash);
    QCOMPARE(books.joined("select 科目名称 || ':' || 分类 from 日记帐菜单 order by rowid"),
             QStringLiteral("ABC:银行,零用:现金"));
    QCOMPARE(AccountBalanceCents(St.UnitName, "零用"), 700);
    QCOMPARE(AccountBalanceCents(St.UnitName, "ABC"), 10000);

    // Deleting it takes its own row and entry, nothing of "ABC".
    books.exec("update 日记帐菜单 set 科目名称 = 'abc' where 科目名称 = '零用'");
    books.exec("update 日记帐 set 科目名称 = 'abc' where 科目名称 = '零用'");
    JournalWindow::LoadAccounts();
    journal->accountTabs->setTabText(1, "abc");
    journal->accountTabs->setCurrentIndex(1);
    journal->deleteAccount();
    QCOMPARE(books.joined("select 科目名称 from 日记帐菜单 order by rowid"), QStringLiteral("ABC"));
    QCOMPARE(books.joined("select 科目名称 from 日记帐 order by rowid"), QStringLiteral("ABC"));
    QCOMPARE(AccountBalanceCents(St.UnitName, "ABC"), 10000);
}

namespace {
// A book as the previous version made it: the tables without the totals.
void makeBookOfVersion0(const QString& path, const QStringList& extra = {})
{
    QFile::remove(path);
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QFile schema(SGB_SCHEMA);
        QVERIFY(schema.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(RunSqlScript(db, QString::fromUtf8(schema.readAll()), &error), qPrintable(error));
        QSqlQuery q(db);
        QVERIFY(q.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 贷方) values"
                       " ('青石工作组', '工行', 2004, 2, 1, 100.1, null), ('青石工作组', '工行', 2004, 2, 2, null, 80.2),"
                       " ('青石工作组', '工行', 2004, 3, 1, 5, 0), ('乙单位', '工行', 2004, 2, 1, 1, 0)"));
        for (const QString& sql : extra)
            QVERIFY2(q.exec(sql), qPrintable(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

void TestBalances::olderBookIsUpgradedOnOpening()
{
    SKIP_ON_SERVER();
    TestBooks books;
    makeBookOfVersion0(books.dbPath());
    const QByteArray original = fileBytes(books.dbPath());
    MessageRecorder person;
    books.openDataModule();
    QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('|')));  // nothing said
    QCOMPARE(books.scalar("pragma user_version").toInt(), kBookVersion);
    QCOMPARE(AccountBalanceCents("青石工作组", "工行"), 2490);
    QCOMPARE(BalanceBeforeMonthCents("青石工作组", "工行", 2004, 3), 1990);
    QCOMPARE(books.scalar("select 最低分 from 日记帐月计 where 单位名称 = '青石工作组' and 月 = 2").toLongLong(), 1990);
    QCOMPARE(books.scalar("select count(*) from 日记帐月计").toInt(), 3);
    // The book as it was is kept beside it.
    const QString copy = books.dbPath() + ".v0.bak";
    QVERIFY(QFile::exists(copy));
    QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "old");
    old.setDatabaseName(copy);
    QVERIFY(old.open());
    QCOMPARE(BookVersion(old), 0);
    QSqlQuery q(old);
    QVERIFY(q.exec("select count(*) from 日记帐") && q.next());
    QCOMPARE(q.value(0).toInt(), 4);
    q.finish();
    old.close();
    old = QSqlDatabase();
    QSqlDatabase::removeDatabase("old");
    QVERIFY(fileBytes(books.dbPath()) != original);

    // Opened again, it is left alone.
    books.openDataModule();
    QVERIFY(!QFile::exists(copy + "2"));
}

void TestBalances::failedUpgradeLeavesTheBookAsItWas()
{
    SKIP_ON_SERVER();
    TestBooks books;
    // Something of that name already stands in the book: the upgrade cannot create its table.
    makeBookOfVersion0(books.dbPath(), {"create view 日记帐月计 as select 1"});
    const QByteArray original = fileBytes(books.dbPath());
    MessageRecorder person;
    QVERIFY(!TDataModule1::Create());
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.startsWith("帐簿升级失败"), qPrintable(person.messages[0].text));
    QCOMPARE(person.messages[0].flags, 16);
    QCOMPARE(fileBytes(books.dbPath()), original);
}

// While the program runs, a commit is one synced write of the log; when it
// ends, the book is a single file again that any copy of SQLite opens.
void TestBalances::booksWriteThroughALogAndRestAsOneFile()
{
    SKIP_ON_SERVER();
    TestBooks books;
    books.openDataModule();
    QCOMPARE(books.scalar("pragma journal_mode").toString(), QStringLiteral("wal"));
    QCOMPARE(books.scalar("pragma synchronous").toInt(), 2);  // full
    books.exec("insert into 凭证分类 (编号, 分类名称) values (1, '收款凭证')");
    QVERIFY(QFile::exists(books.dbPath() + "-wal"));
    delete DataModule1;
    QVERIFY(!QFile::exists(books.dbPath() + "-wal"));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "after");
        other.setDatabaseName(books.dbPath());
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec("pragma journal_mode") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("delete"));
        QVERIFY(q.exec("select 分类名称 from 凭证分类") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("收款凭证"));
    }
    QSqlDatabase::removeDatabase("after");
}

QTEST_MAIN(TestBalances)
#include "tst_balances.moc"
