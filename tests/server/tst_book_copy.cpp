// SongGuoBu --copy-book: a book file to a server and back.
#include "TestSupport.h"

#include "CreateDatabase.h"
#include "core/ServerBook.h"
#include "server_books/BookCopy.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

void onBooks(const QString& database, const QStringList& statements, bool prepare = false);

namespace {

// Runs statements on a book file through a connection of their own.
void onFile(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            QVERIFY2(q.exec(s), qPrintable(s + ": " + q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// Every table of a book file, row by row with its rowid, as text.
QMap<QString, QStringList> contentOf(const QString& path)
{
    QMap<QString, QStringList> content;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
        db.setDatabaseName(path);
        if (!db.open())
            return content;
        QSqlQuery tables(db);
        tables.exec("select name from sqlite_master where type = 'table' order by name");
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            QSqlQuery rows(db);
            const bool keyed = table != "对帐单格式" && table != "日记帐月计" && !table.startsWith("日记帐月计_");
            rows.exec(QStringLiteral("select %1* from \"%2\" order by %3")
                          .arg(keyed ? "rowid, " : "", table, keyed ? "rowid" : "1, 2, 3, 4"));
            QStringList& lines = content[table];
            while (rows.next()) {
                QStringList cells;
                for (int c = 0; c < rows.record().count(); ++c)
                    cells << (rows.isNull(c) ? QStringLiteral("NULL") : rows.value(c).toString() + '/' + rows.value(c).typeName());
                lines << cells.join('|');
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
    return content;
}

// The month totals counted again from the rows, after rows inserted many in
// one statement (the server's triggers keep them row by row).
const char* const kCountTotalsAgain = "select 日记帐月计_重算(单位名称, 科目名称, 年, 月)"
                                      " from (select distinct 单位名称, 科目名称, 年, 月 from 日记帐) as months";

// Empty server books in a database of their own (made anew), with their
// schema, and statements run on them; the address the copy takes.
QString serverBooks(const QString& suffix, const QStringList& statements = {})
{
    const QString name = TestServerDatabase() + QLatin1Char('_') + suffix;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "admin");
        admin.setHostName(TestServer());
        admin.setDatabaseName("postgres");
        admin.setUserName("sgb");
        if (!admin.open())
            qFatal("%s", qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        q.exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
        if (!q.exec(QStringLiteral("create database %1").arg(name)))
            qFatal("%s", qPrintable(q.lastError().text()));
        admin.close();
    }
    QSqlDatabase::removeDatabase("admin");
    onBooks(name, statements, true);
    return QStringLiteral("postgresql://sgb@/%1?host=%2").arg(name, TestServer());
}

}  // namespace

// Statements on server books, on a connection of their own; with `prepare`
// the books' schema is made first.
void onBooks(const QString& database, const QStringList& statements, bool prepare)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "books");
        db.setHostName(TestServer());
        db.setDatabaseName(database);
        db.setUserName("sgb");
        db.setConnectOptions(QStringLiteral("options=-cclient_min_messages=warning"));
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        QString why;
        if (prepare && !PrepareServerBook(db, &why))
            qFatal("%s", qPrintable(why));
        QSqlQuery q(db);
        for (const QString& s : statements)
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase("books");
}

class TestBookCopy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileToServerAndBackKeepsEveryTable();
    void copyRefusesBooksThatHoldRows();
    void copyFromServerIsOneMoment();
    void killedCopyLeavesNoBook();
};

void TestBookCopy::initTestCase()
{
    if (TestServer().isEmpty())
        QSKIP("needs the private test server (SGB_TEST_SERVER)");
}

void TestBookCopy::fileToServerAndBackKeepsEveryTable()
{
    QTemporaryDir dir;
    const QString original = dir.filePath("原帐簿.db"), back = dir.filePath("复制回来.db");
    QString why;
    QVERIFY2(CreateDatabase(original, QStringLiteral(SGB_SCHEMA), &why), qPrintable(why));
    // Rows with gaps in their keys, cents, empty and missing texts, a posted
    // cheque and a matched statement line that name their journal rows.
    onFile(original, {
        "insert into 单位设置 (单位名称, 地址) values ('青石工作组', ''), ('松林小学', null)",
        "insert into 凭证分类 (编号, 分类名称) values (1, '收款凭证')",
        "insert into 日记帐菜单 (单位名称, 科目名称, 币种, 分类) values ('青石工作组', '工行', '人民币', '银行')",
        "insert into 日记帐 (rowid, 单位名称, 科目名称, 年, 月, 日, 日期, 凭证编号, 摘要, 借方, 贷方, 方向, 备注, 结帐)"
        " values (5, '青石工作组', '工行', 2004, 2, 1, '2004-02-01', 1, '期初', 98765432109.87, 0, '借', '', 1),"
        " (9, '青石工作组', '工行', 2004, 3, 2, '2004-03-02', 1, '付款', 0, 0.1, '借', null, 0),"
        " (12, '青石工作组', '工行', 2004, 3, 3, '2004-03-03', 2, '付款', null, 0.2, '借', '零头', 0),"
        " (13, '青石工作组', '工行', 2004, 3, 4, '2004-03-04', null, '无号', 12.35, null, '借', null, 0)",
        "insert into 支票管理 (编号, 摘要, 金额, 收票日期, 分类, 单位名称, 入帐行) values"
        " (1, '货款', 0.2, '2004-03-01', '收票', '青石工作组', 12), (2, '未入帐', 7, null, '收票', '青石工作组', null)",
        "insert into 银行对帐单 (单位名称, 科目名称, 年, 月, 行号, 日期, 摘要, 收入, 支出, 余额, 流水号, 日记帐行)"
        " values ('青石工作组', '工行', 2004, 3, 1, '2004-03-02', '转帐', 0, 0.1, 98765432109.77, 'A1', 9)",
        "insert into 对帐单格式 values ('青石工作组', '工行', '日期', '交易日期')",
        "update 支票管理 set 打印日期 = '2004-03-05', 打印人 = '石头人' where 编号 = 1",
        "insert into 支票版式 values ('转账支票', '转账支票', null, 1.5, -2),"
        " ('我的现金支票', '现金支票', '[{\"name\":\"收款人\",\"box\":[95,21.5,76,6]}]', 0, 0.5)",
        "insert into 银行余额调节表 (项目编号, 企业项目, 企业金额, 企业合计, 单位名称, 科目名称, 年, 月)"
        " values (1, '银行已收', '1,234.56', 1234.56, '青石工作组', '工行', 2004, 3)",
        "update 网格 set Size = 77 where Name = '日记帐' and Numbers = 3",
        // More rows than one insert statement of the copy takes.
        "with recursive n(k) as (select 1 union all select k + 1 from n where k < 250)"
        " insert into 支票 (帐号, 名称, 开户银行) select '6222-' || k, '付款单位' || k, '工行' from n",
    });

    const QString server = QStringLiteral("postgresql://sgb@/%1_copy?host=%2").arg(TestServerDatabase(), TestServer());
    QSqlDatabase::database();  // (no default connection is used)
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "admin");
        admin.setHostName(TestServer());
        admin.setDatabaseName("postgres");
        admin.setUserName("sgb");
        QVERIFY(admin.open());
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("drop database if exists %1_copy with (force)").arg(TestServerDatabase())));
        QVERIFY(q.exec(QStringLiteral("create database %1_copy").arg(TestServerDatabase())));
        admin.close();
    }
    QSqlDatabase::removeDatabase("admin");

    const BookCopyResult up = CopyBook(original, server);
    QVERIFY2(up.ok, qPrintable(up.lines.join('\n')));
    QVERIFY(up.lines.contains(QStringLiteral("日记帐 4 行，借方合计 9876543212222 分，贷方合计 30 分")));
    QVERIFY(up.lines.contains(QStringLiteral("支票 250 行")));
    const BookCopyResult down = CopyBook(server, back);
    QVERIFY2(down.ok, qPrintable(down.lines.join('\n')));
    QCOMPARE(down.lines, up.lines);

    const auto before = contentOf(original), after = contentOf(back);
    QCOMPARE(after.keys(), before.keys());
    for (const QString& table : before.keys())
        QCOMPARE(after[table], before[table]);
    QCOMPARE(before["日记帐月计"].size(), 2);

    // The server's keys go on after the copied ones.
    const BookCopyResult again = CopyBook(original, server);
    QVERIFY(!again.ok);
    QVERIFY2(again.lines.join('\n').contains("已经有资料"), qPrintable(again.lines.join('\n')));
}

void TestBookCopy::copyRefusesBooksThatHoldRows()
{
    QTemporaryDir dir;
    const QString book = dir.filePath("帐簿.db");
    QString why;
    QVERIFY(CreateDatabase(book, QStringLiteral(SGB_SCHEMA), &why));
    struct Case {
        QString from, to, says;
    };
    const QList<Case> cases = {
        {book, book, "同一本帐簿"},
        {dir.filePath("没有.db"), dir.filePath("新.db"), "没有.db"},
        {book, book + "x", ""},  // the one that works
        {book, book + "x", "已经存在"},
        {book, "postgresql://sgb:secret@/x", "不能写密码"},
    };
    for (const Case& c : cases) {
        const BookCopyResult r = CopyBook(c.from, c.to);
        QCOMPARE(r.ok, c.says.isEmpty());
        QVERIFY2(r.lines.join('\n').contains(c.says), qPrintable(r.lines.join('\n')));
    }
    QVERIFY(!QFile::exists(dir.filePath("新.db")));
}

// An account renamed by another cashier while the copy
// runs (held between the journal and the reconciliation items by a pause in
// the target's books): the copy is the books as they were when it began,
// one name throughout, and its comparison holds against that same moment.
void TestBookCopy::copyFromServerIsOneMoment()
{
    const QString source = serverBooks(QStringLiteral("moment"), {
        "insert into 单位设置 (单位名称) values ('青石工作组')",
        "insert into 日记帐菜单 (单位名称, 科目名称, 币种, 分类) values ('青石工作组', '工行', '人民币', '银行')",
        "insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 日期, 凭证编号, 摘要, 借方, 贷方)"
        " select '青石工作组', '工行', 2004, 3, 1, '2004-03-01', k, '收款', 10, 0 from generate_series(1, 50) k",
        kCountTotalsAgain,
        "insert into 银行余额调节表 (项目编号, 企业项目, 企业金额, 企业合计, 单位名称, 科目名称, 年, 月)"
        " values (1, '银行已收', '5.00', 5, '青石工作组', '工行', 2004, 3)",
    });
    const QString target = serverBooks(QStringLiteral("moment_copy"), {
        "create function pause_copy() returns trigger language plpgsql as $$ begin perform pg_sleep(1.5); return null; end $$",
        "create trigger pause_copy before delete on 日记帐打印 for each statement execute function pause_copy()",
    });
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy-book"), source, target});
    // Wait until the copy has read the journal and pauses.
    const QString sourceName = TestServerDatabase() + "_moment";
    bool paused = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "watch");
        admin.setHostName(TestServer());
        admin.setDatabaseName("postgres");
        admin.setUserName("sgb");
        QVERIFY(admin.open());
        QSqlQuery q(admin);
        // The copy's own pause: other tests sleep on other books of the same server.
        QVERIFY(q.prepare("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and datname = ?"));
        q.addBindValue(TestServerDatabase() + "_moment_copy");
        for (int i = 0; i < 2000 && !paused; ++i) {
            QVERIFY(q.exec() && q.next());
            paused = q.value(0).toInt() > 0;
            if (!paused)
                QThread::msleep(5);
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase("watch");
    QVERIFY(paused);
    onBooks(sourceName, {"begin",
                         "update 日记帐菜单 set 科目名称 = '工商银行' where 科目名称 = '工行'",
                         "update 日记帐 set 科目名称 = '工商银行' where 科目名称 = '工行'",
                         "update 银行余额调节表 set 科目名称 = '工商银行' where 科目名称 = '工行'",
                         "commit"});
    QVERIFY(copy.waitForFinished(60000));
    QCOMPARE(copy.exitCode(), 0);
    const QString targetName = TestServerDatabase() + "_moment_copy";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "check");
        db.setHostName(TestServer());
        db.setDatabaseName(targetName);
        db.setUserName("sgb");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("select string_agg(distinct 科目名称, ',') from (select 科目名称 from 日记帐菜单 union all"
                       " select 科目名称 from 日记帐 union all select 科目名称 from 银行余额调节表) as t") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("工行"));
        QVERIFY(q.exec("select count(*) from 日记帐") && q.next());
        QCOMPARE(q.value(0).toInt(), 50);
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
}

// The copy into a new book file killed at moments spread over its run: the
// target's name holds no book, or the whole one; the next copy then works.
void TestBookCopy::killedCopyLeavesNoBook()
{
    const int rows = 6000;
    const QString source = serverBooks(QStringLiteral("killed"), {
        "insert into 单位设置 (单位名称) values ('青石工作组')",
        QStringLiteral("insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 日期, 凭证编号, 摘要, 借方, 贷方)"
                       " select '青石工作组', '户' || k % 50, 2004, 1 + k % 12, 1, '2004-01-01', k, '收款', 10, 0"
                       " from generate_series(1, %1) k").arg(rows),
        kCountTotalsAgain,
    });
    QTemporaryDir dir;
    const QString target = dir.filePath("副本.db");
    auto runCopy = [&](int killAfterMs) {
        QProcess copy;
        copy.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy-book"), source, target});
        copy.waitForStarted();
        if (killAfterMs >= 0 && !copy.waitForFinished(killAfterMs)) {
            copy.kill();
            copy.waitForFinished();
            return false;
        }
        copy.waitForFinished(120000);
        return copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
    };
    QElapsedTimer clock;
    clock.start();
    QVERIFY(runCopy(-1));
    const int whole = int(clock.elapsed());
    QFile::remove(target);
    const int kills = 12;
    QStringList broken;
    for (int k = 0; k < kills; ++k) {
        runCopy(whole * (k + 1) / (kills + 1));
        if (!QFile::exists(target))
            continue;
        const auto content = contentOf(target);
        if (content.value("日记帐").size() != rows)
            broken << QStringLiteral("killed after %1 ms: %2 journal rows").arg(whole * (k + 1) / (kills + 1)).arg(content.value("日记帐").size());
        QFile::remove(target);
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
    QVERIFY(runCopy(-1));
    QCOMPARE(contentOf(target).value("日记帐").size(), rows);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("副本.db")});
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--copy-book") == 0) {
        QCoreApplication app(argc, argv);
        return CopyBookCommand({QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])});
    }
    QApplication app(argc, argv);
    TestBookCopy test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_book_copy.moc"
