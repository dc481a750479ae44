// The month totals (日记帐月计) kept beside the rows: an entry after the last
// of its month moves them on, with work that does not grow with the month;
// an entry inside the month counts the month again; a bulk load leaves them
// aside and fills them once, and however it ends (finished, abandoned, rolled
// back, failed, committed too early, killed) the book keeps its triggers and
// totals that agree with its rows; a book of version 2 keeps its totals.

#include "CreateDatabase.h"
#include "JournalFixture.h"
#include "core/BookVersion.h"
#include "core/BulkJournalLoad.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalRows.h"
#include "platform/Dataset.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <QProcess>
#include <csignal>
#include <sqlite3.h>

namespace {

const QString kBank = QStringLiteral("工行");

QSqlDatabase books() { return QSqlDatabase::database(DataModule1->ADOC); }

// One month's kept totals: receipts, payments, lowest running balance, in cents.
QList<qint64> totalsOf(int year, int month, const QString& account = kBank)
{
    QSqlQuery q(books());
    q.prepare("select 借方分, 贷方分, 最低分 from 日记帐月计 where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ?");
    for (const QVariant& v : QVariantList{St.UnitName, account, year, month})
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()};
}

// Every kept total, as text, to see that something left them as they were.
QString allTotals(JournalBooks& b)
{
    return b.joined("select 单位名称, 科目名称, 年, 月, 借方分, 贷方分, 最低分 from 日记帐月计"
                    " order by 单位名称, 科目名称, 年, 月", {}, "|");
}

QString allRows(JournalBooks& b)
{
    return b.joined("select rowid, 科目名称, 月, 凭证编号, 借方, 贷方 from 日记帐 order by rowid", {}, "|");
}

// An entry of 工行, March 2004, written as "voucher debit credit"; "-" for no voucher number.
void addMarchEntry(JournalBooks& b, const QString& entry)
{
    const QStringList f = entry.split(' ');
    b.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 日期, 凭证编号, 借方, 贷方) values (?, ?, 2004, 3, 1,"
           " '2004-03-01', ?, ?, ?)",
           {St.UnitName, kBank, f[0] == "-" ? QVariant() : QVariant(f[0].toInt()),
            f[1] == "0" ? QVariant() : QVariant(f[1].toDouble()), f[2] == "0" ? QVariant() : QVariant(f[2].toDouble())});
}

// The steps of one statement.
qint64 stepsOf(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(books());
    if (!q.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return StatementSteps(q);
}

const char* kInsert = "insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 日期, 凭证编号, 借方, 贷方) values (?, ?, ?, ?, 1,"
                      " '2004-01-01', ?, ?, null)";

}  // namespace

class TestTotals : public QObject {
    Q_OBJECT
private slots:
    void oneEntryMovesItsMonth_data();
    void oneEntryMovesItsMonth();
    void appendingDoesNotReadTheMonth();

    void bulkLoadFillsTheTotalsOnce();
    void endedLoadLeavesTriggersAndTotalsRight_data();
    void endedLoadLeavesTriggersAndTotalsRight();
    void suspendingOutsideATransactionIsRefused();

    void bookOfVersion2KeepsItsTotals();
};

void TestTotals::oneEntryMovesItsMonth_data()
{
    // March of 工行 holds `before`; `entry` goes in; the month's totals are
    // then receipts, payments and the lowest running balance, in cents.
    // February and April hold entries too and stay as they were.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QList<qint64>>("totals");
    QTest::newRow("the month's first entry makes its row") << QStringList{} << "1 100 0" << QList<qint64>{10000, 0, 10000};
    QTest::newRow("a receipt after the last") << QStringList{"1 100 0"} << "2 50 0" << QList<qint64>{15000, 0, 10000};
    QTest::newRow("a payment down to a new lowest")
        << QStringList{"1 100 0", "2 0 30"} << "3 0 80" << QList<qint64>{10000, 11000, -1000};
    QTest::newRow("a payment above the month's lowest")
        << QStringList{"1 0 50", "2 100 0"} << "3 0 20" << QList<qint64>{10000, 7000, -5000};
    QTest::newRow("the last number again: after it by rowid")
        << QStringList{"1 100 0", "2 0 30"} << "2 0 90" << QList<qint64>{10000, 12000, -2000};
    QTest::newRow("an insertion before the last: its dip inside the month")
        << QStringList{"1 100 0", "3 200 0"} << "2 0 150" << QList<qint64>{30000, 15000, -5000};
    QTest::newRow("no voucher number: first of the month")
        << QStringList{"1 100 0"} << "- 0 30" << QList<qint64>{10000, 3000, -3000};
    QTest::newRow("after an entry without a number")
        << QStringList{"- 0 30", "1 100 0"} << "2 0 50" << QList<qint64>{10000, 8000, -3000};
    // 2.675 is stored a little below; times 100 it is 267.5 exactly, as the
    // rows are counted too.
    QTest::newRow("cents rounded half away from zero")
        << QStringList{"1 0.125 0"} << "2 0 2.675" << QList<qint64>{13, 268, -255};
    QTest::newRow("an entry without amounts") << QStringList{"1 100 0"} << "2 0 0" << QList<qint64>{10000, 0, 10000};
}

void TestTotals::oneEntryMovesItsMonth()
{
    QFETCH(QStringList, before);
    QFETCH(QString, entry);
    QFETCH(QList<qint64>, totals);
    JournalBooks b;
    b.addAccount(kBank, "银行");
    b.addEntry(kBank, 2004, 2, 1, 1, 500, 0);
    b.addEntry(kBank, 2004, 4, 1, 1, 0, 70);
    for (const QString& e : before)
        addMarchEntry(b, e);
    addMarchEntry(b, entry);
    QCOMPARE(totalsOf(2004, 3), totals);
    QCOMPARE(totalsOf(2004, 2), (QList<qint64>{50000, 0, 50000}));
    QCOMPARE(totalsOf(2004, 4), (QList<qint64>{0, 7000, -7000}));
    CompareTotalsWithRows();
}

// An entry after the last of a month of 3 entries and of one of 300 costs
// the same steps; one inserted before the last counts its month again, so
// there the bigger month costs more (which shows that the steps see it).
void TestTotals::appendingDoesNotReadTheMonth()
{
    SKIP_ON_SERVER();
    JournalBooks b;
    b.addAccount(kBank, "银行");
    {
        Transaction t(DataModule1->ADOC);
        for (int v = 1; v <= 300; ++v) {
            if (v <= 3)
                b.addEntry(kBank, 2004, 1, 1, v, 10, 0);
            b.addEntry(kBank, 2004, 2, 1, v, 10, 0);
        }
        // Each of the two months has a month after it, so that both end alike in the index.
        b.addEntry(kBank, 2004, 3, 1, 1, 10, 0);
        t.commit();
    }
    const QString insert = QString::fromUtf8(kInsert);
    auto steps = [&](int month, int voucher) {
        return stepsOf(insert, {St.UnitName, kBank, 2004, month, voucher, 1.5});
    };
    const qint64 small = steps(1, 4), big = steps(2, 301);
    QCOMPARE(big, small);
    const qint64 smallInside = steps(1, 2), bigInside = steps(2, 150);
    QVERIFY2(bigInside > smallInside + 297, qPrintable(QString("%1 vs %2").arg(bigInside).arg(smallInside)));
    CompareTotalsWithRows();
}

// While suspended, the totals stay as they were and only the months written
// are noted; the refill counts exactly those, and the triggers work again.
void TestTotals::bulkLoadFillsTheTotalsOnce()
{
    JournalBooks b;
    b.addAccount(kBank, "银行");
    b.addAccount("现金", "现金");
    b.addEntry(kBank, 2004, 2, 1, 1, 500, 0);
    const qint64 februaryPayment = b.addEntry(kBank, 2004, 2, 2, 2, 0, 200);
    b.addEntry(kBank, 2004, 3, 1, 1, 100, 0);
    const qint64 marchReceipt = b.addEntry(kBank, 2004, 3, 2, 2, 40, 0);
    b.addEntry("现金", 2004, 3, 1, 1, 9, 0);
    const QString totalsBefore = allTotals(b);

    BulkJournalLoad load(DataModule1->ADOC);
    QSqlDatabase db = books();
    QVERIFY(MonthTotalsSuspended(db));
    b.addEntry(kBank, 2004, 3, 3, 3, 0, 130);         // after the last of March
    b.addEntry(kBank, 2004, 3, 1, 1, 0, 60);          // inside March
    b.addEntry(kBank, 2004, 5, 1, 1, 7, 0);           // a new month
    b.exec("delete from 日记帐 where rowid = ?", {februaryPayment});
    b.exec("update 日记帐 set 借方 = 45, 月 = 6, 年 = 2004 where rowid = ?", {marchReceipt});  // March to June
    b.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 借方) values (?, null, 2004, 3, 5)", {St.UnitName});
    QCOMPARE(allTotals(b), totalsBefore);
    QCOMPARE(b.joined("select 科目名称 || 年 || '-' || 月 from 日记帐月计_待算 order by 科目名称, 年, 月", {}, " "),
             QStringLiteral("工行2004-2 工行2004-3 工行2004-5 工行2004-6"));
    load.finish();

    QVERIFY(!MonthTotalsSuspended(db));
    QCOMPARE(b.scalar("select count(*) from 日记帐月计_待算").toInt(), 0);
    CompareTotalsWithRows();
    b.addEntry(kBank, 2004, 5, 2, 2, 0, 7);
    QCOMPARE(totalsOf(2004, 5), (QList<qint64>{700, 700, 0}));
    CompareTotalsWithRows();
}

void TestTotals::endedLoadLeavesTriggersAndTotalsRight_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("rowsKept");
    QTest::newRow("finished") << "finished" << true;
    QTest::newRow("destroyed unfinished") << "unfinished" << false;
    QTest::newRow("the enclosing transaction rolled back") << "enclosing rolled back" << false;
    QTest::newRow("a refused row on the way") << "refused" << false;
    QTest::newRow("the caller commits before finishing") << "early commit" << true;
    QTest::newRow("the process killed halfway") << "killed" << false;
}

void TestTotals::endedLoadLeavesTriggersAndTotalsRight()
{
    SKIP_ON_SERVER();
    QFETCH(QString, ending);
    QFETCH(bool, rowsKept);
    JournalBooks b;
    b.addAccount(kBank, "银行");
    b.addEntry(kBank, 2004, 3, 1, 1, 100, 0);
    b.addEntry(kBank, 2004, 3, 2, 2, 0, 30);
    const QString rowsBefore = allRows(b), totalsBefore = allTotals(b);
    auto load = [&](int rows) {
        for (int v = 1; v <= rows; ++v)
            b.addEntry(kBank, 2004, 3 + v % 3, 3, 2 + v, v % 2 ? 10 : 0, v % 2 ? 0 : 4);
    };

    if (ending == "finished" || ending == "unfinished") {
        BulkJournalLoad bulk(DataModule1->ADOC);
        load(20);
        if (ending == "finished")
            bulk.finish();
    } else if (ending == "enclosing rolled back") {
        Transaction t(DataModule1->ADOC);
        BulkJournalLoad bulk(DataModule1->ADOC);
        load(20);
        bulk.finish();
    } else if (ending == "refused") {
        try {
            BulkJournalLoad bulk(DataModule1->ADOC);
            load(20);
            JournalRow row;
            row.unit = St.UnitName;
            row.account = kBank;
            row.year = 2004;
            row.month = 3;
            row.direction = QStringLiteral("借借借");  // longer than the book takes
            AppendJournalRow(row);
            QFAIL("the over-long 方向 went in");
        } catch (const DbError&) {
        }
    } else if (ending == "early commit") {
        auto t = std::make_unique<Transaction>(DataModule1->ADOC);
        auto bulk = std::make_unique<BulkJournalLoad>(DataModule1->ADOC);
        load(20);
        t->commit();
        bulk.reset();
    } else {
        // Another process (this program again) starts a load on the book,
        // writes enough to spill pages out of its cache and is killed
        // before it commits.
        QProcess loader;
        loader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--killed-loading"), b.dbPath()});
        QVERIFY(loader.waitForFinished(60000));
        QCOMPARE(loader.exitStatus(), QProcess::CrashExit);
    }

    QSqlDatabase db = books();
    QVERIFY(!MonthTotalsSuspended(db));
    QCOMPARE(b.scalar("select count(*) from 日记帐月计_待算").toInt(), 0);
    if (rowsKept) {
        QCOMPARE(b.scalar("select count(*) from 日记帐").toInt(), 22);
    } else {
        QCOMPARE(allRows(b), rowsBefore);
        QCOMPARE(allTotals(b), totalsBefore);
    }
    CompareTotalsWithRows();
    // The triggers keep the totals again: after the last, and inside.
    b.addEntry(kBank, 2004, 3, 9, 99, 0, 5);
    b.addEntry(kBank, 2004, 3, 1, 1, 0, 1);
    CompareTotalsWithRows();
}

void TestTotals::suspendingOutsideATransactionIsRefused()
{
    SKIP_ON_SERVER();
    JournalBooks b;
    QSqlDatabase db = books();
    QVERIFY_THROWS_EXCEPTION(DbError, SuspendMonthTotals(db));
    QVERIFY(!MonthTotalsSuspended(db));
}

namespace {
// A book as version 2 made it, its rows written through that version's triggers.
void makeBookOfVersion2(const QString& path)
{
    QFile::remove(path);
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QString error;
        for (const QString& file : QStringList{SGB_SCHEMA} + UpgradeScripts(SGB_SCHEMA).mid(0, 2)) {
            QFile script(file);
            QVERIFY(script.open(QIODevice::ReadOnly));
            QVERIFY2(RunSqlScript(db, QString::fromUtf8(script.readAll()), &error), qPrintable(error));
        }
        QSqlQuery q(db);
        QVERIFY(q.exec("pragma user_version") && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        const char* rows[] = {
            "insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 贷方) values ('青石工作组', '工行', 2004, 2, 1, 100.1, null)",
            "insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 贷方) values ('青石工作组', '工行', 2004, 2, 2, null, 80.2)",
            "insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 贷方) values ('青石工作组', '工行', 2004, 2, 1, null, 50)",
            "insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 贷方) values ('青石工作组', '工行', 2004, 3, 1, 5, 0)",
            "insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 贷方) values ('青石工作组', '现金', 2004, 3, 1, 0, 3)",
            "insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 贷方) values ('乙单位', '工行', 2004, 2, 1, 1, 0)",
            "delete from 日记帐 where 单位名称 = '青石工作组' and 科目名称 = '工行' and 月 = 2 and 凭证编号 = 2",
            "update 日记帐 set 贷方 = 20 where 科目名称 = '现金'",
        };
        for (const char* sql : rows)
            QVERIFY2(q.exec(QString::fromUtf8(sql)), sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}
}  // namespace

void TestTotals::bookOfVersion2KeepsItsTotals()
{
    SKIP_ON_SERVER();
    TestBooks b;
    makeBookOfVersion2(b.dbPath());
    b.openDataModule();
    QCOMPARE(b.scalar("pragma user_version").toInt(), kBookVersion);
    QVERIFY(QFile::exists(b.dbPath() + ".v2.bak"));
    // The totals version 2 kept, unchanged and in agreement with the rows.
    QCOMPARE(b.scalar("select group_concat(r, '|') from (select 单位名称 || ',' || 科目名称 || ',' || 月 || ','"
                      " || 借方分 || ',' || 贷方分 || ',' || 最低分 as r from 日记帐月计 order by 单位名称, 科目名称, 月)")
                 .toString(),
             QStringLiteral("乙单位,工行,2,100,0,100|青石工作组,工行,2,10010,5000,5010|青石工作组,工行,3,500,0,500|"
                            "青石工作组,现金,3,0,2000,-2000"));
    CompareTotalsWithRows();
    // This version's triggers take over: after the last, inside, in bulk.
    St.UnitName = QStringLiteral("青石工作组");
    b.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 贷方) values (?, '工行', 2004, 3, 2, 9)", {St.UnitName});
    b.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 贷方) values (?, '工行', 2004, 2, 0, 200)", {St.UnitName});
    {
        BulkJournalLoad load(DataModule1->ADOC);
        b.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方) values (?, '现金', 2004, 4, 1, 8)", {St.UnitName});
        load.finish();
    }
    CompareTotalsWithRows();
}

// Run as `tst_totals --killed-loading <book>`: what the killed process does.
[[noreturn]] void loadAndGetKilled(const char* path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_exec(db, "pragma cache_size = 10; begin; insert into 日记帐月计_暂停 (暂停) values (1);", nullptr, nullptr,
                 nullptr);
    for (int i = 0; i < 3000; ++i)
        sqlite3_exec(db,
                     "insert into 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 借方, 摘要) values"
                     " ('青石工作组', '工行', 2004, 3, 9, 1, hex(randomblob(40)))",
                     nullptr, nullptr, nullptr);
    std::raise(SIGKILL);
    std::abort();
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--killed-loading") == 0)
        loadAndGetKilled(argv[2]);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTotals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_totals.moc"
