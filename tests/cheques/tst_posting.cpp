// Posting a cheque of the register into a bank journal of the current unit:
// the bank chosen from the unit's accounts that are not cash, the journal's
// numbering and running-balance rule, closed months refused, the journal
// window following.

#include "JournalFixture.h"
#include "Person.h"
#include "cheques/PostingDialog.h"
#include "core/BookVersion.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalWindow.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

namespace {

const QString kUnit = QStringLiteral("青石工作组");
const QStringList kTabs = {"未到帐", "已到帐", "退票", "自开票", "已出票", "作废"};

// Books with a cash account, two bank accounts and a basic account, a
// category and a settlement method, and one cheque on the register's tab.
class PostingBooks : public JournalBooks {
public:
    PostingBooks()
    {
        addAccount("现金", "现金");
        addAccount("工行", "银行");
        addAccount("Boc", "银行");
        addAccount("基本户", "基本户");
        exec("insert into 凭证分类 (编号, 分类名称) values (3, '收款凭证')");
        exec("insert into 结算方式 (编号, 结算名称) values (7, '转帐支票')");
        DataModule1->SetFenLei->reopen();
        DataModule1->SetJieShuan->reopen();
    }
    // The posting dialog of these books, as the register opens it on its current cheque.
    std::unique_ptr<PostingDialog> posting = std::make_unique<PostingDialog>();
    // A cheque on tab `tab`, made the register's current row.
    void cheque(int tab, double amount, const QString& summary = QStringLiteral("货款"))
    {
        exec("insert into 支票管理 (编号, 摘要, 金额, 收票日期, 分类, 单位名称) values (1, ?, ?, '2004-03-01', ?, ?)",
             {summary, amount, kTabs[tab], kUnit});
        Dataset& rows = *DataModule1->SetZhiPiao;
        rows.setSql("select * from 支票管理 where 分类 = :status");
        rows.setParam("status", kTabs[tab]);
        rows.open();
        rows.last();
    }
    int journalRows() { return scalar("select count(*) from 日记帐").toInt(); }
    int postedCheques() { return scalar("select count(*) from 支票管理 where 入帐行 is not null").toInt(); }
    // Exactly one journal row per posted cheque: every mark names a row of
    // its own that exists, and the journal holds the rows written before
    // (`others`) and one per posted cheque, no more.
    bool onePostingPerCheque(int others)
    {
        const int named = scalar("select count(*) from 日记帐 where rowid in (select 入帐行 from 支票管理)").toInt();
        return named == postedCheques() && journalRows() == others + postedCheques();
    }
    QVariantMap lastRow()
    {
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        q.exec("select * from 日记帐 where rowid = (select max(rowid) from 日记帐)");
        QVariantMap row;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
        return row;
    }
};

// What the cashier types at the posting dialog: the bank and the two numbers.
struct Posting {
    QString bank;
    QString category;
    QString method;
};

// The cashier at the posting dialog: at each opening notes the banks listed,
// types the next posting and presses 确定.
class Cashier : public Person {
public:
    explicit Cashier(QList<Posting> postings) : m_postings(std::move(postings))
    {
        const auto post = [this](QDialog* d) {
            banksListed.clear();
            for (int i = 0; i < The<PostingDialog>()->bankBox->count(); ++i)
                banksListed << The<PostingDialog>()->bankBox->itemText(i);
            if (!m_postings.isEmpty()) {
                const Posting p = m_postings.takeFirst();
                // A listed name is picked from the list, anything else typed.
                const int listed = The<PostingDialog>()->bankBox->findText(p.bank);
                if (listed >= 0)
                    The<PostingDialog>()->bankBox->setCurrentIndex(listed);
                else
                    The<PostingDialog>()->bankBox->setEditText(p.bank);
                The<PostingDialog>()->categoryEdit->setText(p.category);
                The<PostingDialog>()->methodEdit->setText(p.method);
                QSignalSpy finished(d, &QDialog::finished);
                The<PostingDialog>()->okButton->click();
                stayedOpen = finished.isEmpty();
            }
        };
        for (int i = 0; i < m_postings.size(); ++i)  // a step for each posting
            steps << post;
    }
    QStringList banksListed;
    bool stayedOpen = false;

private:
    QList<Posting> m_postings;
};

}  // namespace

class TestPosting : public QObject {
    Q_OBJECT
private slots:
    void receiptsAndPaymentsKeepTheBalance_data();
    void receiptsAndPaymentsKeepTheBalance();
    void theRowCarriesTheChequeAndTheNames();
    void vouchersCountWithinTheMonth();
    void theBankIsOneOfTheUnitsListedAccounts_data();
    void theBankIsOneOfTheUnitsListedAccounts();
    void aLongNameWithARareCharacterIsPostedWhole();
    void aClosedMonthIsRefused();
    void theJournalWindowShowsThePosting();
    void aChequeIsPostedOnceWhileItsRowExists();
    void pressingTwiceWritesOnce();
    void aRefusedWriteLeavesNothing_data();
    void aRefusedWriteLeavesNothing();
    void aBookOfTheLastVersionPostsOnce();
};

// ---------------------------------------------------------------------------

void TestPosting::receiptsAndPaymentsKeepTheBalance_data()
{
    QTest::addColumn<QStringList>("entries");  // "month:+amount" or "month:-amount" on 工行
    QTest::addColumn<int>("tab");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("refusal");  // empty: posted
    QTest::addColumn<QString>("direction");

    const QStringList owed = {"3:+1000", "3:-1200"};  // balance -200, as an imported book may hold
    QTest::newRow("receipt lifts -200 to 300") << owed << 0 << 500.0 << "" << "借";
    QTest::newRow("credited cheque posts a receipt") << owed << 1 << 500.0 << "" << "借";
    QTest::newRow("own cheque posts a payment: -700 refused") << owed << 3 << 500.0 << "余额为负数，不能入帐！" << "";
    QTest::newRow("issued cheque posts a payment") << QStringList{"3:+800"} << 4 << 500.0 << "" << "借";
    QTest::newRow("payment down to exactly 0 gives 贷") << QStringList{"3:+300.10"} << 3 << 300.10 << "" << "贷";
    QTest::newRow("one cent short refused") << QStringList{"3:+300.10"} << 3 << 300.11 << "余额为负数，不能入帐！" << "";
    // The month's end would hold, but April's payment would then overdraw.
    QTest::newRow("later month would fall below 0") << QStringList{"3:+500", "4:-450"} << 4 << 100.0
                                                     << "余额为负数，不能入帐！" << "";
}

void TestPosting::receiptsAndPaymentsKeepTheBalance()
{
    QFETCH(QStringList, entries);
    QFETCH(int, tab);
    QFETCH(double, amount);
    QFETCH(QString, refusal);
    QFETCH(QString, direction);

    PostingBooks books;
    int voucher[13] = {};
    for (const QString& e : entries) {
        const int month = e.section(':', 0, 0).toInt();
        const double v = e.section(':', 1).toDouble();
        books.addEntry("工行", 2004, month, 2, ++voucher[month], v > 0 ? v : 0, v < 0 ? -v : 0);
    }
    books.cheque(tab, amount);
    const int before = books.journalRows();

    Cashier person({{"工行", "", ""}});
    The<PostingDialog>()->OpenFor(tab);

    if (refusal.isEmpty()) {
        QCOMPARE(person.texts(), QStringList{"入帐成功！"});
        QCOMPARE(person.messages[0].title, QStringLiteral("入帐"));
        QCOMPARE(books.journalRows(), before + 1);
        const QVariantMap row = books.lastRow();
        QCOMPARE(row["方向"].toString(), direction);
        QCOMPARE(row[tab <= 1 ? "借方" : "贷方"].toDouble(), amount);
        QCOMPARE(row[tab <= 1 ? "贷方" : "借方"].toDouble(), 0.0);
    } else {
        QCOMPARE(person.texts(), QStringList{refusal});
        QCOMPARE(person.messages[0].flags, int(MB_ICONEXCLAMATION));
        QCOMPARE(person.beeps, 1);
        QCOMPARE(books.journalRows(), before);
        QVERIFY(person.stayedOpen);
    }
}

void TestPosting::theRowCarriesTheChequeAndTheNames()
{
    PostingBooks books;
    books.cheque(0, 1234.5, QStringLiteral("收到青石公司货款"));
    Cashier person({{"工行", "3", "7"}, {"工行", "99", ""}});

    The<PostingDialog>()->OpenFor(0);
    // The name boxes tell screen readers the names they show.
    const Spoken category = SpokenOf(The<PostingDialog>()->categoryName), method = SpokenOf(The<PostingDialog>()->methodName);
    QCOMPARE(category.name, QStringLiteral("凭证分类名称"));
    QCOMPARE(category.value, QStringLiteral("收款凭证"));
    QCOMPARE(category.description, QStringLiteral("收款凭证"));
    QCOMPARE(method.name, QStringLiteral("结算方式名称"));
    QCOMPARE(method.value, QStringLiteral("转帐支票"));
    const QVariantMap row = books.lastRow();
    const QVariantMap expected = {{"单位名称", kUnit}, {"科目名称", "工行"}, {"年", 2004}, {"月", 3}, {"日", 15},
                                  {"日期", "2004-03-15"}, {"凭证编号", 1}, {"摘要", "收到青石公司货款"},
                                  {"借方", 1234.5}, {"贷方", 0.0}, {"方向", "借"}, {"凭证分类", "收款凭证"},
                                  {"结算方式", "转帐支票"}, {"操作员", "石头人"}, {"结帐", 0}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(row[it.key()].toString(), it.value().toString());

    // The cheque stays as it was, on its tab.
    QCOMPARE(books.scalar("select count(*) from 支票管理").toInt(), 1);
    QCOMPARE(books.scalar("select 分类 from 支票管理").toString(), QStringLiteral("未到帐"));

    // A number that names no category leaves the name empty.
    books.cheque(0, 10);
    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(books.lastRow()["凭证分类"].toString(), QString(""));
    QCOMPARE(books.lastRow()["结算方式"].toString(), QString(""));
    QCOMPARE(books.lastRow()["凭证编号"].toInt(), 2);
}

void TestPosting::vouchersCountWithinTheMonth()
{
    PostingBooks books;
    books.addEntry("工行", 2004, 2, 27, 1, 100, 0);
    books.addEntry("工行", 2004, 2, 28, 2, 100, 0);
    books.addEntry("Boc", 2004, 3, 1, 1, 100, 0);
    Cashier person({{"工行", "", ""}, {"工行", "", ""}});

    books.cheque(1, 10);
    The<PostingDialog>()->OpenFor(1);
    SetOperationDate(QDate(2004, 3, 2));
    books.cheque(1, 20);
    The<PostingDialog>()->OpenFor(1);
    QCOMPARE(books.vouchers("工行", 2004, 3), (QList<int>{1, 2}));
    QCOMPARE(books.joined("select 日 from 日记帐 where 科目名称 = '工行' and 月 = 3 order by rowid"),
             QStringLiteral("15,2"));
}

void TestPosting::theBankIsOneOfTheUnitsListedAccounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: refused

    QTest::newRow("picked from the list") << "工行" << "工行";
    QTest::newRow("another letter case") << "BOC" << "Boc";
    QTest::newRow("the basic account") << "基本户" << "基本户";
    QTest::newRow("nothing typed") << "" << "";
    QTest::newRow("the cash account") << "现金" << "";
    QTest::newRow("a typo") << "工商" << "";
    QTest::newRow("another unit's bank") << "农行" << "";
}

void TestPosting::theBankIsOneOfTheUnitsListedAccounts()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    PostingBooks books;
    books.addAccount("农行", "银行", "人民币", "别的单位");
    books.cheque(0, 50);
    Cashier person({{typed, "", ""}});
    The<PostingDialog>()->OpenFor(0);

    QCOMPARE(person.banksListed, (QStringList{"工行", "Boc", "基本户"}));
    if (stored.isEmpty()) {
        QCOMPARE(person.texts(), QStringList{"请选择要转入的银行！"});
        QCOMPARE(person.messages[0].title, QStringLiteral("入帐"));
        QCOMPARE(person.messages[0].flags, int(MB_ICONEXCLAMATION));
        QCOMPARE(person.beeps, 1);
        QVERIFY(person.stayedOpen);
        QCOMPARE(books.journalRows(), 0);
    } else {
        QCOMPARE(person.texts(), QStringList{"入帐成功！"});
        QCOMPARE(books.lastRow()["科目名称"].toString(), stored);
    }
}

// Ten characters, one of them outside the basic plane (two UTF-16 units):
// as long as an account name may be, and picked from the list whole.
void TestPosting::aLongNameWithARareCharacterIsPostedWhole()
{
    const QString name = QStringLiteral("𠀀城建设银行专用户九");
    QCOMPARE(name.toUcs4().size(), 10);
    PostingBooks books;
    books.addAccount(name, "银行");
    books.cheque(0, 50);
    Cashier person({{name, "", ""}});
    The<PostingDialog>()->OpenFor(0);

    QCOMPARE(person.texts(), QStringList{"入帐成功！"});
    QCOMPARE(books.lastRow()["科目名称"].toString(), name);
}

void TestPosting::aClosedMonthIsRefused()
{
    PostingBooks books;
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0, /*closed*/ true);
    books.addEntry("Boc", 2004, 2, 1, 1, 100, 0, /*closed*/ true);
    books.cheque(0, 50);
    Cashier person({{"工行", "", ""}, {"Boc", "", ""}});

    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(person.texts(), QStringList{"本月已结帐不能操作！"});
    QCOMPARE(person.messages[0].flags, int(MB_ICONEXCLAMATION));
    QVERIFY(person.stayedOpen);
    QCOMPARE(books.journalRows(), 2);

    // Only the posted account's month counts: February being closed does not stop March.
    person.clear();
    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(person.texts(), QStringList{"入帐成功！"});
    QCOMPARE(books.lastRow()["结帐"].toInt(), 0);
}

void TestPosting::theJournalWindowShowsThePosting()
{
    PostingBooks books;
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0);
    JournalWindow* journal = books.openJournal();
    journal->accountTabs->setCurrentIndex(1);  // 工行
    books.cheque(3, 40, QStringLiteral("付材料款"));
    Cashier person({{"工行", "", ""}});

    The<PostingDialog>()->OpenFor(3);
    Dataset& shown = *DataModule1->ZhangCe;
    QCOMPARE(shown.recordCount(), 2);
    QCOMPARE(shown.recNo(), 1);
    QCOMPARE(shown.value("摘要").toString(), QStringLiteral("付材料款"));
    QCOMPARE(journal->CountBox->text(), QStringLiteral("2"));
}

void TestPosting::aChequeIsPostedOnceWhileItsRowExists()
{
    PostingBooks books;
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0);
    JournalWindow* journal = books.openJournal();
    journal->accountTabs->setCurrentIndex(1);  // 工行
    books.cheque(0, 40, QStringLiteral("收货款"));
    Cashier person({{"工行", "", ""}, {"工行", "", ""}});

    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(person.texts(), QStringList{"入帐成功！"});
    QCOMPARE(books.postedCheques(), 1);
    QVERIFY(books.onePostingPerCheque(1));

    // 入帐 again: refused before anything is asked.
    person.clear();
    QCOMPARE(The<PostingDialog>()->OpenFor(0), int(QDialog::Rejected));
    QCOMPARE(person.texts(), QStringList{"该支票已入帐！"});
    QCOMPARE(person.messages[0].title, QStringLiteral("入帐"));
    QCOMPARE(person.messages[0].flags, int(MB_ICONEXCLAMATION));
    QCOMPARE(person.beeps, 1);
    QVERIFY(books.onePostingPerCheque(1));

    // The cashier deletes the posted entry in the journal: the cheque may be posted again.
    Dataset& shown = *DataModule1->ZhangCe;
    QVERIFY(shown.locate({"摘要"}, {QStringLiteral("收货款")}));
    person.clear();
    journal->buttonClicked(ListCommand::Delete);
    QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
    QCOMPARE(books.journalRows(), 1);
    QCOMPARE(books.postedCheques(), 0);

    person.clear();
    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(person.texts(), QStringList{"入帐成功！"});
    QVERIFY(books.onePostingPerCheque(1));

    // Another entry takes the freed place in the book; it is no cheque's.
    const qint64 posted = books.scalar("select 入帐行 from 支票管理").toLongLong();
    books.exec("delete from 日记帐 where rowid = ?", {posted});
    const qint64 added = books.addEntry("工行", 2004, 3, 20, 9, 1, 0);
    if (TestServer().isEmpty())
        QCOMPARE(added, posted);  // a book file gives the freed key again; a server never does
    QCOMPARE(books.postedCheques(), 0);
}

// Enter pressed again before the dialog is gone: the second 确定 finds the cheque posted.
void TestPosting::pressingTwiceWritesOnce()
{
    PostingBooks books;
    books.cheque(0, 40);
    MessageRecorder person;
    SetShowModalHandler([](QDialog* d) {
        The<PostingDialog>()->bankBox->setCurrentIndex(The<PostingDialog>()->bankBox->findText("工行"));
        The<PostingDialog>()->okButton->click();
        The<PostingDialog>()->okButton->click();
        return d->result();
    });
    The<PostingDialog>()->OpenFor(0);
    SetShowModalHandler({});
    QCOMPARE(person.texts(), (QStringList{"入帐成功！", "该支票已入帐！"}));
    QCOMPARE(person.beeps, 1);
    QVERIFY(books.onePostingPerCheque(0));
    QCOMPARE(books.journalRows(), 1);
}

void TestPosting::aRefusedWriteLeavesNothing_data()
{
    // The write that the books refuse: one of the two.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::newRow("the journal row") << "日记帐" << "insert";
    QTest::newRow("the cheque's mark") << "支票管理" << "update of 入帐行";
}

void TestPosting::aRefusedWriteLeavesNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, event);
    PostingBooks books;
    books.cheque(0, 50);
    books.breakWrites("refuse", table, event, "磁盘已满");
    Cashier person({{"工行", "", ""}, {"工行", "", ""}});

    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(person.messages.size(), 2);
    QVERIFY(person.messages[0].text.contains("磁盘已满"));
    QCOMPARE(person.messages[1].text, QStringLiteral("入帐失败！"));
    QCOMPARE(person.messages[1].title, QStringLiteral("入帐"));
    QVERIFY(!person.stayedOpen);
    QCOMPARE(books.journalRows(), 0);
    QCOMPARE(books.postedCheques(), 0);
    QCOMPARE(books.scalar("select count(*) from 日记帐月计").toInt(), 0);

    // Once the books take writes again, the cheque posts as one row.
    books.mendWrites("refuse", table);
    person.clear();
    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(person.texts(), QStringList{"入帐成功！"});
    QVERIFY(books.onePostingPerCheque(0));
    QCOMPARE(books.postedCheques(), 1);
}

// A book of the version before cheques kept their posting: opened, it is
// upgraded, its cheques are unposted, and each posts once.
void TestPosting::aBookOfTheLastVersionPostsOnce()
{
    SKIP_ON_SERVER();
    PostingBooks books;
    books.cheque(0, 50);
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0);
    delete DataModule1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v1");
        db.setDatabaseName(books.dbPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"drop trigger 支票管理_入帐行_删除", "drop index ix_支票管理_入帐行",
                                "alter table 支票管理 drop column 入帐行", "pragma user_version = 1"})
            QVERIFY2(q.exec(QString::fromUtf8(sql)), sql);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("v1");
    MessageRecorder quiet;
    books.openDataModule();
    QCOMPARE(quiet.messages.size(), 0);
    QCOMPARE(books.scalar("pragma user_version").toInt(), kBookVersion);
    QCOMPARE(books.postedCheques(), 0);

    DataModule1->SetZhiPiao->setSql("select * from 支票管理");
    DataModule1->SetZhiPiao->open();
    Cashier person({{"工行", "", ""}, {"工行", "", ""}});
    The<PostingDialog>()->OpenFor(0);
    The<PostingDialog>()->OpenFor(0);
    QCOMPARE(person.texts(), (QStringList{"入帐成功！", "该支票已入帐！"}));
    QVERIFY(books.onePostingPerCheque(1));
}

QTEST_MAIN(TestPosting)
#include "tst_posting.moc"
