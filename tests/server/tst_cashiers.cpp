// Several cashiers on one server book: processes writing the same account
// and month at once through the journal's writers, and what the book holds
// afterwards.
#include "JournalFixture.h"
#include "TestSupport.h"

#include "core/Data_base.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Desktop.h"
#include "platform/Format.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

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
        (random.bounded(5) < 3 ? row.debit : row.credit) = 1 + random.bounded(50000) / 100.0;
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

int main(int argc, char** argv)
{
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
