// Several cashiers on one server book: processes writing the same account
// and month at once through the journal's writers, and what the book holds
// afterwards. The races of two writes are made certain by a delay: a
// trigger of the test's own sleeps before the commit of every write to
// 日记帐 made by a session that asked for it (sgb_test.delay), so that the
// other cashier's write falls in between.
#include "JournalFixture.h"
#include "TestSupport.h"

#include "core/DataModule.h"
#include "journal/Accounts.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Desktop.h"
#include "platform/Format.h"

#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {

const char* kUnit = "青石工作组";
const char* kAccount = "工行";

// A cashier process's own program folder, with settings for the server
// books, and the data module opened on them (null when it cannot open).
TDataModule1* openServerBooks(const QTemporaryDir& folder)
{
    WriteServerSettings(folder.path() + '/');
    SetProgramFolder(folder.path() + '/');
    return TDataModule1::Create();
}

// What one cashier process does: `count` writes to 工行, March 2004 (and a
// few in February, which every March balance rests on): receipts and
// payments after the last entry, insertions under a number and deletions
// with renumbering. A write refused for the balance, or for the other
// cashier's lock, is counted and the next one follows.
int writeAsCashier(int seed, int count)
{
    QTemporaryDir folder;
    TDataModule1* dm = openServerBooks(folder);
    if (!dm)
        return 2;
    QRandomGenerator random(seed);
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        const int month = random.bounded(10) == 0 ? 2 : 3;
        JournalRow row;
        row.unit = kUnit;
        row.account = kAccount;
        row.year = 2004;
        row.month = month;
        row.day = 1 + random.bounded(28);
        row.date = QDate(2004, month, row.day);
        row.summary = QStringLiteral("出纳%1 第%2笔").arg(seed).arg(i);
        (random.bounded(5) < 3 ? row.debitCents : row.creditCents) = 100 + random.bounded(50000);
        try {
            const int kind = random.bounded(10);
            if (kind < 6) {
                row.voucher = NextVoucherNumber(kUnit, kAccount, 2004, month);
                AddJournalEntry(row, std::nullopt);
            } else {
                const QVector<MonthEntry> entries = MonthEntries(kUnit, kAccount, 2004, month);
                if (entries.isEmpty())
                    continue;
                const MonthEntry& at = entries[random.bounded(int(entries.size()))];
                if (kind < 8) {
                    row.voucher = at.voucher;
                    InsertJournalEntry(row);
                } else {
                    DeleteJournalEntry(kUnit, kAccount, 2004, month, at.rowid);
                }
            }
        } catch (const DbError&) {
            ++refused;
        }
    }
    delete dm;
    fprintf(stderr, "cashier %d: %d of %d refused\n", seed, refused, count);
    return 0;
}

// Another cashier closes March while the others write: as soon as March
// holds `rows` entries, once.
int closeMarch(int rows)
{
    QTemporaryDir folder;
    TDataModule1* dm = openServerBooks(folder);
    if (!dm)
        return 2;
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    for (int tries = 0; tries < 3000; ++tries) {
        if (q.exec(QStringLiteral("select count(*) from 日记帐 where 年 = 2004 and 月 = 3")) && q.next()
            && q.value(0).toInt() >= rows)
            break;
        QThread::msleep(10);
    }
    q.finish();
    MarkMonthClosed(2004, 3, true);
    delete dm;
    return 0;
}

// The seconds a delayed cashier's write waits before its commit.
const char* kDelay = "1.5";

// The test's trigger: a write to 日记帐 by a session that set sgb_test.delay
// sleeps that long, inside its transaction, holding whatever it holds.
// (Statements that define things cannot be prepared: run as they are.)
void createDelayTrigger()
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    for (const char* sql :
         {"create or replace function 测试_延迟() returns trigger language plpgsql as $$ begin"
          " perform pg_sleep(coalesce(nullif(current_setting('sgb_test.delay', true), ''), '0')::float8);"
          " return null; end $$",
          "create trigger 测试_延迟 after insert or update or delete on 日记帐"
          " for each statement execute function 测试_延迟()"})
        QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
}

JournalRow paymentOf(const QString& account, int month, double amount)
{
    JournalRow row;
    row.unit = kUnit;
    row.account = account;
    row.year = 2004;
    row.month = month;
    row.day = month == 2 ? 20 : 1;
    row.date = QDate(2004, month, row.day);
    row.voucher = 1;
    row.summary = QStringLiteral("付款");
    row.creditCents = ToCents(amount);
    return row;
}

// What the test's own process (the other cashier) did: "stored" or "refused: why".
QString outcomeOf(const std::function<void()>& write)
{
    try {
        write();
        return QStringLiteral("stored");
    } catch (const DbError& e) {
        return QStringLiteral("refused: ") + e.text();
    }
}

// The delayed cashier: one write, its commit held back by the trigger, or a
// change of a row read before the other cashier changed it. Says on its
// output when it starts writing ("writing"), or when it has read the row
// ("read", then waits for a line on its input), then how the write ended.
int writeDelayed(const QString& what, int month)
{
    QTemporaryDir folder;
    TDataModule1* dm = openServerBooks(folder);
    if (!dm)
        return 2;
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    if (!q.exec(QStringLiteral("set sgb_test.delay = '%1'").arg(QLatin1String(kDelay))))
        return 3;
    auto say = [](const QString& line) {
        std::fputs(qPrintable(line + '\n'), stdout);
        std::fflush(stdout);
    };
    std::function<void()> write;
    if (what == "add") {
        write = [month] { AddJournalEntry(paymentOf(kAccount, month, 80), std::nullopt); };
    } else if (what == "rename") {
        const qint64 rowid = AccountRowid(kUnit, kAccount);
        write = [rowid] { ChangeAccount(kUnit, rowid, {QStringLiteral("工商银行"), QStringLiteral("人民币"), {}, QStringLiteral("银行")}); };
    } else if (what == "delete-account") {
        write = [] { DeleteAccount(kUnit, kAccount); };
    } else {
        // The month as the journal window reads it, and its first row as shown.
        if (!q.exec(QStringLiteral("set sgb_test.delay = '0'")))
            return 3;
        Dataset& rows = *DataModule1->ZhangCe;
        rows.setSql(QStringLiteral("select * from 日记帐 where 单位名称 = :unit and 科目名称 = :account and 年 = 2004"
                                   " and 月 = 3 order by 凭证编号"));
        rows.setParam(QStringLiteral("unit"), QString::fromUtf8(kUnit));
        rows.setParam(QStringLiteral("account"), QString::fromUtf8(kAccount));
        rows.open();
        const qint64 rowid = rows.bookmark().rowid;
        const RowAsShown shown = RowShownIn(rows);
        JournalRow changed = paymentOf(kAccount, 3, 0);
        changed.summary = rows.value(QStringLiteral("摘要")).toString();
        changed.debitCents = 22200;
        say(QStringLiteral("read"));
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 4;
        if (what == "change")
            write = [=] { ChangeJournalEntry(rowid, changed, shown); };
        else
            write = [=] { DeleteJournalEntry(kUnit, kAccount, 2004, 3, rowid, shown); };
    }
    say(QStringLiteral("writing"));
    say(outcomeOf(write));
    delete dm;
    return 0;
}

// A delayed cashier process of this test program.
class DelayedCashier {
public:
    DelayedCashier(const QString& what, int month = 3)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--delayed"), what, QString::number(month)});
    }
    // Waits for the line; false when the process ended or said something else.
    bool waitFor(const QString& line)
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return false;
        return QString::fromUtf8(m_process.readLine()).trimmed() == line;
    }
    void tell(const QByteArray& line) { m_process.write(line + '\n'); }
    // Its last line, once it has ended.
    QString outcome()
    {
        m_process.waitForFinished(60000);
        const QStringList lines = QString::fromUtf8(m_process.readAllStandardOutput()).trimmed().split('\n');
        return m_process.exitCode() == 0 ? lines.last() : QStringLiteral("exit %1").arg(m_process.exitCode());
    }

private:
    QProcess m_process;
};

// A delayed cashier's write is under way, asleep before its commit in the
// test's trigger, when the test's own write starts.
void whileDelayedWrites(DelayedCashier& cashier, JournalBooks& books)
{
    QVERIFY(cashier.waitFor(QStringLiteral("writing")));
    for (int tries = 0; tries < 1500; ++tries) {
        if (books.scalar("select count(*) from pg_stat_activity where wait_event = 'PgSleep'"
                         " and datname = current_database()").toInt() > 0)
            return;
        QThread::msleep(20);
    }
    QFAIL("the delayed cashier's write never reached the delay");
}

// Journal rows under a name that no account of their unit has.
int rowsWithoutAccount(JournalBooks& books)
{
    return books.scalar("select count(*) from 日记帐 j where not exists (select 1 from 日记帐菜单 m"
                        " where m.单位名称 = j.单位名称 and m.科目名称 = j.科目名称)")
        .toInt();
}

// The lowest running balance of every account, in the journal's order, in cents.
qint64 lowestBalance()
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.exec("select 科目名称, 借方, 贷方 from 日记帐 order by 单位名称, 科目名称, 年, 月, 凭证编号, rowid");
    QMap<QString, qint64> balance;
    qint64 lowest = 0;
    while (q.next()) {
        qint64& b = balance[q.value(0).toString()];
        b += ToCents(q.value(1)) - ToCents(q.value(2));
        lowest = std::min(lowest, b);
    }
    return lowest;
}

// Starts the processes and waits until each has ended well.
void runAll(QObject* parent, const QList<QStringList>& arguments)
{
    QList<QProcess*> running;
    for (const QStringList& a : arguments) {
        auto* p = new QProcess(parent);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), a);
        running << p;
    }
    for (QProcess* p : running) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        delete p;
    }
}

// Vouchers contiguous in both months, no running balance below 0, the month
// totals equal to the rows.
void checkBookWhole(JournalBooks& books, int cashiers)
{
    for (int month : {2, 3}) {
        // Every voucher number once, from 1 on, whoever wrote it.
        const QList<int> numbers = books.vouchers(kAccount, 2004, month);
        QVERIFY(numbers.size() > 1);
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i + 1);
    }
    // No running balance below 0, in the journal's order.
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    QVERIFY(q.exec("select 借方, 贷方, 月, 凭证编号 from 日记帐 order by 年, 月, 凭证编号, rowid"));
    qint64 balance = 0;
    int rows = 0;
    while (q.next()) {
        balance += ToCents(q.value(0)) - ToCents(q.value(1));
        ++rows;
        QVERIFY2(balance >= 0, qPrintable(QStringLiteral("%1月 第%2号之后余额 %3 分").arg(q.value(2).toInt())
                                               .arg(q.value(3).toInt()).arg(balance)));
    }
    QVERIFY(rows > 2 * cashiers);
    CompareTotalsWithRows();
}

}  // namespace

class TestCashiers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cashiersWritingAtOnceKeepTheBookWhole_data();
    void cashiersWritingAtOnceKeepTheBookWhole();
    void monthClosedWhileCashiersWrite();
    void paymentsInTwoMonthsKeepTheBalance_data();
    void paymentsInTwoMonthsKeepTheBalance();
    void entryMeetsAccountRenamedOrDeleted_data();
    void entryMeetsAccountRenamedOrDeleted();
    void staleChangeIsRefused_data();
    void staleChangeIsRefused();
};

void TestCashiers::initTestCase()
{
    if (TestServer().isEmpty())
        QSKIP("needs the private test server (SGB_TEST_SERVER)");
}

void TestCashiers::cashiersWritingAtOnceKeepTheBookWhole_data()
{
    QTest::addColumn<int>("cashiers");
    QTest::newRow("two cashiers") << 2;
    QTest::newRow("four cashiers") << 4;
}

void TestCashiers::cashiersWritingAtOnceKeepTheBookWhole()
{
    QFETCH(int, cashiers);
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kAccount, QStringLiteral("银行"));
    books.addEntry(kAccount, 2004, 2, 1, 1, 2000, 0);
    QList<QStringList> arguments;
    for (int c = 0; c < cashiers; ++c)
        arguments << QStringList{QStringLiteral("--cashier"), QString::number(c + 1), QStringLiteral("300")};
    runAll(this, arguments);
    if (QTest::currentTestFailed())
        return;
    checkBookWhole(books, cashiers);
}

// March is closed while two cashiers write it: every March entry is closed
// afterwards (none slipped in after the closing, none went unmarked beside
// it), and the book is whole.
void TestCashiers::monthClosedWhileCashiersWrite()
{
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kAccount, QStringLiteral("银行"));
    books.addEntry(kAccount, 2004, 2, 1, 1, 2000, 0);
    runAll(this, {{QStringLiteral("--cashier"), QStringLiteral("1"), QStringLiteral("300")},
                  {QStringLiteral("--cashier"), QStringLiteral("2"), QStringLiteral("300")},
                  {QStringLiteral("--close-march"), QStringLiteral("40")}});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(books.scalar("select count(*) from 日记帐 where 年 = 2004 and 月 = 3").toInt() >= 40);
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 年 = 2004 and 月 = 3 and 结帐 = 0").toInt(), 0);
    checkBookWhole(books, 2);
}

// 100.00 in February; one cashier pays 80.00 in one month, its commit held
// back, while the other pays 80.00 in the other: the second write waits for
// the first and is refused, whichever month comes first.
void TestCashiers::paymentsInTwoMonthsKeepTheBalance_data()
{
    QTest::addColumn<int>("delayedMonth");
    QTest::addColumn<int>("otherMonth");
    QTest::newRow("March first, then February") << 3 << 2;
    QTest::newRow("February first, then March") << 2 << 3;
}

void TestCashiers::paymentsInTwoMonthsKeepTheBalance()
{
    QFETCH(int, delayedMonth);
    QFETCH(int, otherMonth);
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kAccount, QStringLiteral("银行"));
    books.addEntry(kAccount, 2004, 2, 1, 1, 100, 0);
    createDelayTrigger();
    DelayedCashier delayed(QStringLiteral("add"), delayedMonth);
    whileDelayedWrites(delayed, books);
    if (QTest::currentTestFailed())
        return;
    const QString mine = outcomeOf([&] { AddJournalEntry(paymentOf(kAccount, otherMonth, 80), std::nullopt); });
    QCOMPARE(delayed.outcome(), QStringLiteral("stored"));
    QCOMPARE(mine, QStringLiteral("refused: 余额为负数，请重新输入！"));
    QCOMPARE(lowestBalance(), 0);
    CompareTotalsWithRows();
}

// An entry and a rename or deletion of its account at once, either delayed:
// no row ends under a name that no account has; an entry that comes second
// is refused with the reason, one that came first moves or goes with its account.
void TestCashiers::entryMeetsAccountRenamedOrDeleted_data()
{
    QTest::addColumn<QString>("delayed");
    QTest::addColumn<QString>("other");
    QTest::newRow("entry, then rename") << "add" << "rename";
    QTest::newRow("entry, then deletion") << "add" << "delete-account";
    QTest::newRow("rename, then entry") << "rename" << "add";
    QTest::newRow("deletion, then entry") << "delete-account" << "add";
}

void TestCashiers::entryMeetsAccountRenamedOrDeleted()
{
    QFETCH(QString, delayed);
    QFETCH(QString, other);
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kAccount, QStringLiteral("银行"));
    books.addEntry(kAccount, 2004, 2, 1, 1, 100, 0);
    createDelayTrigger();
    DelayedCashier cashier(delayed);
    whileDelayedWrites(cashier, books);
    if (QTest::currentTestFailed())
        return;
    const QString mine = outcomeOf([&] {
        if (other == "add")
            AddJournalEntry(paymentOf(kAccount, 3, 10), std::nullopt);
        else if (other == "rename")
            ChangeAccount(kUnit, AccountRowid(kUnit, kAccount), {QStringLiteral("工商银行"), QStringLiteral("人民币"), {}, QStringLiteral("银行")});
        else
            DeleteAccount(kUnit, kAccount);
    });
    QCOMPARE(cashier.outcome(), QStringLiteral("stored"));
    QCOMPARE(rowsWithoutAccount(books), 0);
    if (other == "add")
        QVERIFY2(mine.startsWith(QStringLiteral("refused: 另一位出纳刚刚更改或删除了帐户")), qPrintable(mine));
    else
        QCOMPARE(mine, QStringLiteral("stored"));
    // The delayed entry went with its account: renamed, or deleted.
    const int expectedRows = delayed == "add" && other == "rename" ? 2 : delayed == "rename" ? 1 : 0;
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), expectedRows);
    CompareTotalsWithRows();
}

// Both cashiers show March; one changes the first row's 摘要 and saves; the
// other, with the month as it read it before, changes that row's amount or
// deletes it: refused, and the first cashier's change stays.
void TestCashiers::staleChangeIsRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("更改") << "change";
    QTest::newRow("删除") << "delete";
}

void TestCashiers::staleChangeIsRefused()
{
    QFETCH(QString, what);
    JournalBooks books(QDate(2004, 3, 15));
    books.addAccount(kAccount, QStringLiteral("银行"));
    books.addEntry(kAccount, 2004, 2, 1, 1, 1000, 0);
    const qint64 first = books.addEntry(kAccount, 2004, 3, 2, 1, 0, 100);
    books.addEntry(kAccount, 2004, 3, 3, 2, 50, 0);
    DelayedCashier cashier(what);
    QVERIFY(cashier.waitFor(QStringLiteral("read")));
    JournalRow mine = paymentOf(kAccount, 3, 100);
    mine.summary = QStringLiteral("A 改过的摘要");
    QCOMPARE(outcomeOf([&] { ChangeJournalEntry(first, mine); }), QStringLiteral("stored"));
    cashier.tell("go");
    QCOMPARE(cashier.outcome(), QStringLiteral("refused: 另一位出纳刚刚改动了这张凭证，这次没有保存。请按 F5 刷新后再改！"));
    QCOMPARE(books.scalar("select 摘要 from 日记帐 where rowid = ?", {first}).toString(), mine.summary);
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 年 = 2004 and 月 = 3").toInt(), 2);
    QCOMPARE(ToCents(books.scalar("select 贷方 from 日记帐 where rowid = ?", {first})), 10000);
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--delayed") == 0) {
        QApplication app(argc, argv);
        return writeDelayed(QString::fromUtf8(argv[2]), atoi(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--cashier") == 0) {
        QApplication app(argc, argv);
        return writeAsCashier(atoi(argv[2]), atoi(argv[3]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--close-march") == 0) {
        QApplication app(argc, argv);
        return closeMarch(atoi(argv[2]));
    }
    QApplication app(argc, argv);
    TestCashiers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cashiers.moc"
