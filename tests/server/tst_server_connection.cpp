// The program and its server: two programs starting at once on empty books,
// what another cashier added seen without a restart, a server that stops and
// starts again under a running program, and the reasons a start is refused.
// The tests run a server instance of their own (tests/server/private_server.sh),
// which they stop, start and give password sign-ins.
#include "TestSupport.h"

#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalWindow.h"
#include "journal/EntryEditor.h"
#include "masterdata/UnitList.h"
#include "masterdata/CategoryList.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/ReusedStatement.h"
#include "core/Queries.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTabBar>
#include <QShortcut>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// The instance's folder: a new one that the script makes, so that under root
// the server's own user may enter it.
QString instanceFolder()
{
    return QDir::tempPath() + QStringLiteral("/sgb-conn-%1").arg(QCoreApplication::applicationPid());
}
QString instanceSocket() { return instanceFolder() + QStringLiteral("/socket"); }

bool serverScript(const QString& action)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(SGB_SOURCE_DIR "/tests/server/private_server.sh"), action, instanceFolder()});
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

// Statements as the instance's superuser, on a connection of their own.
void asAdmin(const QString& database, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("instance_admin"));
        db.setHostName(instanceSocket());
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("sgb"));
        db.setConnectOptions(QStringLiteral("options=-cclient_min_messages=warning"));
        if (!db.open())
            qFatal("instance: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        for (const QString& s : statements)
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("instance_admin"));
}

void newDatabase(const QString& name)
{
    asAdmin(QStringLiteral("postgres"),
            {QStringLiteral("drop database if exists %1 with (force)").arg(name), QStringLiteral("create database %1").arg(name)});
}

// A program folder whose settings point at books of the instance.
void writeSettings(const QString& folder, const QString& database, const QString& user = QStringLiteral("sgb"),
                   const QString& host = instanceSocket(), const QString& password = QString())
{
    QSettings ini(folder + QStringLiteral("songguobu.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("QPSQL"));
    ini.setValue(QStringLiteral("Database/Host"), host);
    ini.setValue(QStringLiteral("Database/Name"), database);
    ini.setValue(QStringLiteral("Database/User"), user);
    if (!password.isEmpty()) {
        QFile file(folder + QStringLiteral("password"));
        file.open(QIODevice::WriteOnly);
        file.write(password.toUtf8() + '\n');
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ini.setValue(QStringLiteral("Database/PasswordFile"), file.fileName());
    }
}

// One program starting on the books of `folder`: waits for `go` to appear,
// so that the programs of a round start together, then opens the books.
int startProgram(const QString& folder)
{
    SetProgramFolder(folder);
    MessageRecorder person;
    QFile(folder + QStringLiteral("ready")).open(QIODevice::WriteOnly);
    while (!QFile::exists(folder + QStringLiteral("../go")))
        QThread::usleep(200);
    TDataModule1* dm = TDataModule1::Create();
    for (const QString& text : person.texts())
        fprintf(stderr, "%s\n", qPrintable(text));
    delete dm;
    return dm ? 0 : 1;
}

// The text of every message box shown since `from`.
QStringList shownSince(const MessageRecorder& person, int from) { return person.texts().mid(from); }

}  // namespace

class TestServerConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void programsStartingTogetherOnEmptyBooks();
    void whatAnotherCashierAddedIsSeen();
    void connectionComesBackWhenTheServerDoes();
    void statementsPreparedOnceASession();
    void startRefusedWithTheReason_data();
    void startRefusedWithTheReason();

private:
    bool m_started = false;
};

void TestServerConnection::initTestCase()
{
    if (TestServer().isEmpty())
        QSKIP("needs PostgreSQL (the server tests run with SGB_TEST_SERVER)");
    QVERIFY(serverScript(QStringLiteral("start")));
    m_started = true;
}

void TestServerConnection::cleanupTestCase()
{
    if (m_started)
        serverScript(QStringLiteral("stop"));
}

// Programs open empty books at the same moment: one makes them, the others
// wait for it and find them made; none is refused. The making of the books
// is held for a moment after their first table (an event trigger that
// sleeps), so that the others always arrive while it is under way.
void TestServerConnection::programsStartingTogetherOnEmptyBooks()
{
    const int rounds = 6;
    const int programs = 3;
    for (int round = 0; round < rounds; ++round) {
        newDatabase(QStringLiteral("together"));
        asAdmin(QStringLiteral("together"),
                {QStringLiteral("create schema pause"),
                 QStringLiteral("create function pause.after_first_table() returns event_trigger language plpgsql as $$ begin"
                                " if exists (select 1 from pg_event_trigger_ddl_commands() where object_identity = 'public.单位设置')"
                                " then perform pg_sleep(0.5); end if; end $$"),
                 QStringLiteral("create event trigger pause_after_first_table on ddl_command_end"
                                " execute function pause.after_first_table()")});
        QTemporaryDir place;
        QList<QProcess*> running;
        for (int p = 0; p < programs; ++p) {
            const QString folder = place.filePath(QString::number(p)) + QLatin1Char('/');
            QDir().mkpath(folder);
            writeSettings(folder, QStringLiteral("together"));
            auto* process = new QProcess(this);
            process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
            process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-program"), folder});
            running << process;
        }
        for (int p = 0; p < programs; ++p)
            for (int wait = 0; wait < 3000 && !QFile::exists(place.filePath(QString::number(p)) + QStringLiteral("/ready")); ++wait)
                QThread::msleep(5);
        QFile(place.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
        QStringList refusals;
        for (QProcess* process : running) {
            QVERIFY(process->waitForFinished(60000));
            if (process->exitCode() != 0)
                refusals << QString::fromUtf8(process->readAllStandardError());
            delete process;
        }
        QVERIFY2(refusals.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(refusals.join('\n'))));
    }
}

// Cashier B's program runs while cashier A (another connection) adds the
// first unit, more units and a category: B is not asked for a first unit
// again and works in A's, its unit list shows what the books hold when it
// opens, and F5 shows what was added while it is open, on the same row.
void TestServerConnection::whatAnotherCashierAddedIsSeen()
{
    newDatabase(QStringLiteral("cashiers"));
    QTemporaryDir folder;
    const QString place = folder.path() + QLatin1Char('/');
    writeSettings(place, QStringLiteral("cashiers"));
    SetProgramFolder(place);
    MessageRecorder person;
    QStringList modal;
    SetShowModalHandler([&](QDialog* d) { modal << d->objectName(); return 0; });
    QVERIFY(TDataModule1::Create());
    St.UnitName.clear();
    {
        MainWindow form;
        CreateDialogs(&form);
        const int before = int(person.messages.size());
        asAdmin(QStringLiteral("cashiers"), {QStringLiteral("insert into 单位设置 (单位名称) values ('青石工作组')")});
        form.findChild<QAction*>(QStringLiteral("N8"))->trigger();
        QCOMPARE(shownSince(person, before), QStringList());
        QCOMPARE(modal, QStringList());
        QCOMPARE(St.UnitName, QStringLiteral("青石工作组"));
        auto* journal = The<JournalWindow>();
        QVERIFY(journal);
        QCOMPARE(journal->accountTabs->count(), 0);
        // An account A adds shows as a tab on F5.
        asAdmin(QStringLiteral("cashiers"), {QStringLiteral("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 分类)"
                                                            " values ('青石工作组', '工行', '人民币', '银行')")});
        journal->findChild<QShortcut*>(QStringLiteral("refreshShortcut"))->activated();
        QCOMPARE(journal->accountTabs->count(), 1);
        QCOMPARE(journal->SelectedTab(), QStringLiteral("工行"));

        asAdmin(QStringLiteral("cashiers"), {QStringLiteral("insert into 单位设置 (单位名称) values ('松林小学')"),
                                             QStringLiteral("insert into 凭证分类 (编号, 分类名称) values (1, '收款凭证')")});
        form.findChild<QAction*>(QStringLiteral("N4"))->trigger();
        auto* units = The<UnitList>();
        QVERIFY(units);
        QCOMPARE(units->rows()->recordCount(), 2);
        units->rows()->moveTo(1);
        asAdmin(QStringLiteral("cashiers"), {QStringLiteral("insert into 单位设置 (单位名称) values ('白沙村委')")});
        units->findChild<QShortcut*>(QStringLiteral("refreshShortcut"))->activated();
        QCOMPARE(units->rows()->recordCount(), 3);
        QCOMPARE(units->rows()->value(QStringLiteral("单位名称")).toString(), QStringLiteral("松林小学"));

        form.findChild<QAction*>(QStringLiteral("N5"))->trigger();
        auto* categories = The<CategoryList>();
        QVERIFY(categories);
        QCOMPARE(categories->rows()->recordCount(), 1);

        // A category and a settlement method A adds while B's lists are
        // read: B's entry editor finds them by their numbers as it opens.
        asAdmin(QStringLiteral("cashiers"), {QStringLiteral("insert into 凭证分类 (编号, 分类名称) values (2, '付款凭证')"),
                                             QStringLiteral("insert into 结算方式 (编号, 结算名称) values (7, '网银')")});
        auto* entry = journal->findChild<EntryEditor*>();
        QVERIFY(entry);
        entry->openNew(QStringLiteral("工行"), false);
        entry->categoryEdit->setText(QStringLiteral("2"));
        entry->methodEdit->setText(QStringLiteral("7"));
        QCOMPARE(entry->CategoryName->text(), QStringLiteral("付款凭证"));
        QCOMPARE(entry->MethodName->text(), QStringLiteral("网银"));
        QCOMPARE(shownSince(person, before), QStringList());
        form.MDIClient->closeAllSubWindows();
    }
    SetShowModalHandler({});
    delete DataModule1;
}

// The server stops under the running program and starts again: while it is
// away every command is refused with a reason, never an empty box; the
// first command after it is back connects again, says so once, and works.
void TestServerConnection::connectionComesBackWhenTheServerDoes()
{
    newDatabase(QStringLiteral("restart"));
    QTemporaryDir folder;
    const QString place = folder.path() + QLatin1Char('/');
    writeSettings(place, QStringLiteral("restart"));
    SetProgramFolder(place);
    MessageRecorder person;
    QVERIFY(TDataModule1::Create());
    asAdmin(QStringLiteral("restart"), {QStringLiteral("insert into 单位设置 (单位名称) values ('青石工作组')")});
    auto* units = new UnitList;
    QShortcut* f5 = units->findChild<QShortcut*>(QStringLiteral("refreshShortcut"));
    QVERIFY(f5);
    // A write of its own, as an editor's 确定 runs it.
    int stored = 0;
    auto addCategory = [&stored] {
        Guarded([&stored] {
            Transaction t(DataModule1->ADOC);
            Dataset& rows = *DataModule1->SetFenLei;
            rows.append();
            rows.setValue(QStringLiteral("编号"), ++stored);
            rows.setValue(QStringLiteral("分类名称"), QStringLiteral("分类%1").arg(stored));
            rows.post();
            t.commit();
        });
    };
    units->rows()->reopen();
    QCOMPARE(units->rows()->recordCount(), 1);
    addCategory();
    QCOMPARE(person.texts(), QStringList());

    QVERIFY(serverScript(QStringLiteral("halt")));
    bool away = true;
    const auto back = qScopeGuard([&away] {
        if (away)
            serverScript(QStringLiteral("resume"));
    });
    // Away: F5, a write, F5 again, each refused with its reason.
    for (int command = 0; command < 4; ++command) {
        const int before = int(person.messages.size());
        if (command % 2 == 0)
            f5->activated();
        else
            addCategory();
        const QStringList shown = shownSince(person, before);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(QStringLiteral("与帐簿服务器的连接断开了")), qPrintable(shown[0]));
        if (command > 0)
            QVERIFY2(shown[0].contains(QStringLiteral("服务器没有响应：") + instanceSocket()), qPrintable(shown[0]));
    }

    QVERIFY(serverScript(QStringLiteral("resume")));
    away = false;
    asAdmin(QStringLiteral("restart"), {QStringLiteral("insert into 单位设置 (单位名称) values ('松林小学')")});
    int before = int(person.messages.size());
    f5->activated();
    QCOMPARE(shownSince(person, before), QStringList{QStringLiteral("已重新连接帐簿服务器。")});
    QCOMPARE(person.messages.last().flags, int(MB_ICONINFORMATION));
    QCOMPARE(units->rows()->recordCount(), 2);
    before = int(person.messages.size());
    addCategory();
    f5->activated();
    QCOMPARE(shownSince(person, before), QStringList());
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    QVERIFY(q.exec(QStringLiteral("select string_agg(分类名称, ',' order by 编号) from 凭证分类")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("分类1,分类%1").arg(stored));
    // The session's own work table is there again.
    QVERIFY2(q.exec(QStringLiteral("select count(*) from pg_temp.日记帐打印")), qPrintable(q.lastError().text()));

    for (const ShownMessage& m : std::as_const(person.messages))
        QVERIFY2(!m.text.trimmed().isEmpty() && !m.text.contains(QStringLiteral("数据集没有打开")), qPrintable(m.text));
    delete units;
    delete DataModule1;
}

// A statement of the program's own is prepared once a session and run as
// it is from then on; a holder of the same text while it is in use gets one
// of its own, gone with it; a new session prepares it again.
void TestServerConnection::statementsPreparedOnceASession()
{
    newDatabase(QStringLiteral("reuse"));
    QTemporaryDir folder;
    const QString place = folder.path() + QLatin1Char('/');
    writeSettings(place, QStringLiteral("reuse"));
    SetProgramFolder(place);
    MessageRecorder person;
    QVERIFY(TDataModule1::Create());
    asAdmin(QStringLiteral("reuse"), {QStringLiteral("insert into 单位设置 (单位名称) values ('青石工作组'), ('松林小学')")});
    const QString text = QStringLiteral("select count(*) from 单位设置 where 单位名称 <> :name");
    auto others = [&text](const QString& name) { return ScalarOf(text, {{QStringLiteral("name"), name}}).toInt(); };
    // How many statements of that text the session holds prepared.
    auto prepared = [] {
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        if (!q.exec(QStringLiteral("select count(*) from pg_prepared_statements where statement like '%单位名称 <> $1%'"))
            || !q.next())
            return -1;
        return q.value(0).toInt();
    };

    QCOMPARE(others(QStringLiteral("松林小学")), 1);
    QCOMPARE(others(QStringLiteral("无此单位")), 2);
    QCOMPARE(prepared(), 1);
    {
        ReusedStatement outer(DataModule1->ADOC, text);
        QVERIFY(outer.prepared());
        outer.query().bindValue(QStringLiteral(":name"), QStringLiteral("青石工作组"));
        QVERIFY(outer.query().exec());
        // The same text while the first is read: a statement of its own.
        ReusedStatement inner(DataModule1->ADOC, text);
        QVERIFY(inner.prepared());
        inner.query().bindValue(QStringLiteral(":name"), QStringLiteral("无此单位"));
        QVERIFY(inner.query().exec());
        QVERIFY(inner.query().next() && outer.query().next());
        QCOMPARE(inner.query().value(0).toInt(), 2);
        QCOMPARE(outer.query().value(0).toInt(), 1);
        QCOMPARE(prepared(), 2);
    }
    QCOMPARE(prepared(), 1);
    QCOMPARE(others(QStringLiteral("青石工作组")), 1);

    // The session ends under the program; the next statement opens another,
    // where the kept statements are prepared again.
    QSqlDatabase::database(DataModule1->ADOC).close();
    QCOMPARE(others(QStringLiteral("松林小学")), 1);
    QCOMPARE(person.texts(), QStringList{QStringLiteral("已重新连接帐簿服务器。")});
    QCOMPARE(prepared(), 1);
    delete DataModule1;
}

void TestServerConnection::startRefusedWithTheReason_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("serverAway");
    QTest::addColumn<QString>("reason");  // the first line after 连接数据库失败！; empty: the books open
    QTest::addColumn<QString>("serverSays");
    QTest::newRow("wrong password") << "chuna_pw" << "not-this-one" << false << "密码不对" << "password authentication failed";
    QTest::newRow("server away") << "chuna2" << "right-2" << true << "服务器没有响应：" << "connection to server";
    QTest::newRow("role without grants") << "chuna_none" << "right-none" << false << "这个用户（chuna_none）没有帐簿的权限"
                                         << "permission denied";
    QTest::newRow("role given its rights by the script") << "chuna2" << "right-2" << false << "" << "";
}

// Roles that sign in with a password over the instance's socket: one without
// grants, one given its rights by db/server/grant_cashier.sql.
void TestServerConnection::startRefusedWithTheReason()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, serverAway);
    QFETCH(QString, reason);
    QFETCH(QString, serverSays);
    static bool prepared = false;
    if (!prepared) {
        newDatabase(QStringLiteral("roles"));
        {
            // The books made by their owner.
            QTemporaryDir owner;
            writeSettings(owner.path() + QLatin1Char('/'), QStringLiteral("roles"));
            SetProgramFolder(owner.path() + QLatin1Char('/'));
            QVERIFY(TDataModule1::Create());
            delete DataModule1;
        }
        asAdmin(QStringLiteral("postgres"),
                {QStringLiteral("create role chuna_pw login password 'right-pw'"),
                 QStringLiteral("create role chuna_none login password 'right-none'"),
                 QStringLiteral("create role chuna2 login password 'right-2'")});
        const QString hba = instanceFolder() + QStringLiteral("/data/pg_hba.conf");
        QFile file(hba);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray rest = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("local all chuna_pw,chuna_none,chuna2 scram-sha-256\n" + rest);
        file.close();
        asAdmin(QStringLiteral("postgres"), {QStringLiteral("select pg_reload_conf()")});
        QProcess psql;
        psql.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString bin = QFileInfo(QStringLiteral("/usr/lib/postgresql")).absoluteFilePath();
        QStringList versions = QDir(bin).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QVERIFY(!versions.isEmpty());
        psql.start(bin + QLatin1Char('/') + versions.last() + QStringLiteral("/bin/psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), instanceSocket(), QStringLiteral("-U"),
                    QStringLiteral("sgb"), QStringLiteral("-d"), QStringLiteral("roles"), QStringLiteral("-v"),
                    QStringLiteral("cashier=chuna2"), QStringLiteral("-f"),
                    QStringLiteral(SGB_SOURCE_DIR "/db/server/grant_cashier.sql")});
        QVERIFY(psql.waitForFinished(30000));
        QCOMPARE(psql.exitCode(), 0);
        prepared = true;
    }
    QTemporaryDir folder;
    QTemporaryDir nowhere;  // a socket folder where no server listens
    const QString place = folder.path() + QLatin1Char('/');
    writeSettings(place, QStringLiteral("roles"), user, serverAway ? nowhere.path() : instanceSocket(), password);
    SetProgramFolder(place);
    MessageRecorder person;
    TDataModule1* dm = TDataModule1::Create();
    if (reason.isEmpty()) {
        QVERIFY2(dm, qPrintable(person.texts().join('\n')));
        // The cashier's role reads and writes the books, the month totals' triggers included.
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        QVERIFY2(q.exec(QStringLiteral("insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 凭证编号, 摘要, 借方, 贷方)"
                                       " values ('青石工作组', '工行', 2004, 3, 1, 1, '收款', 10, 0)")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("select count(*) from 日记帐月计")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(person.texts(), QStringList());
        delete dm;
        return;
    }
    QVERIFY(!dm);
    QCOMPARE(person.messages.size(), 1);
    const QStringList lines = person.messages[0].text.split('\n');
    QVERIFY2(lines.size() >= 3, qPrintable(person.messages[0].text));
    QCOMPARE(lines[0], QStringLiteral("连接数据库失败！"));
    QVERIFY2(lines[1].startsWith(reason), qPrintable(lines[1]));
    if (serverAway)
        QVERIFY2(lines[1].contains(nowhere.path() + QStringLiteral(":5432")), qPrintable(lines[1]));
    QVERIFY2(lines.mid(2).join('\n').contains(serverSays), qPrintable(person.messages[0].text));
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--start-program") == 0) {
        QApplication app(argc, argv);
        return startProgram(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    InitResources();
    TestServerConnection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_server_connection.moc"
