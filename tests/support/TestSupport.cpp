#include "TestSupport.h"

#include "CreateDatabase.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "core/DataModule.h"
#include "platform/Dataset.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

MessageRecorder::MessageRecorder()
{
    SetMessageBoxHandler([this](const QString& text, const QString& title, int flags) {
        messages << ShownMessage{text, title, flags};
        if ((flags & MB_YESNO) == MB_YESNO)
            return answers.isEmpty() ? int(IDYES) : answers.takeFirst();
        return int(IDOK);
    });
    SetBeepHandler([this] { ++beeps; });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageBoxHandler({});
    SetBeepHandler({});
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const auto& m : messages)
        t << m.text;
    return t;
}

Spoken SpokenOf(QObject* widget)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    if (!a)
        return {};
    return {a->text(QAccessible::Name), a->text(QAccessible::Value), a->text(QAccessible::Description)};
}

QString TestServer() { return qEnvironmentVariable("SGB_TEST_SERVER"); }

QString TestServerDatabase()
{
    // One database per test program, so that programs run side by side.
    return QStringLiteral("sgb_") + QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
}

namespace {

// Runs statements on the test server through a connection of their own.
void onServer(const QString& database, const QStringList& statements)
{
    const QString name = QStringLiteral("test_server_admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(TestServer());
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("sgb"));
        db.setConnectOptions(QStringLiteral("options=-cclient_min_messages=warning"));
        if (!db.open())
            qFatal("cannot reach the test server in %s: %s", qPrintable(TestServer()), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        for (const QString& s : statements)
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

void ResetTestServerBooks()
{
    static bool made = false;
    if (!made) {
        onServer(QStringLiteral("postgres"), {QStringLiteral("drop database if exists %1 with (force)").arg(TestServerDatabase()),
                                              QStringLiteral("create database %1").arg(TestServerDatabase())});
        made = true;
    }
    onServer(TestServerDatabase(), {QStringLiteral("drop schema public cascade"), QStringLiteral("create schema public")});
}

void WriteServerSettings(const QString& folder)
{
    QSettings ini(folder + QStringLiteral("songguobu.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("QPSQL"));
    ini.setValue(QStringLiteral("Database/Host"), TestServer());
    ini.setValue(QStringLiteral("Database/Name"), TestServerDatabase());
    ini.setValue(QStringLiteral("Database/User"), QStringLiteral("sgb"));
}

TestBooks::TestBooks()
{
    QString error;
    if (!CreateDatabase(dbPath(), QStringLiteral(SGB_SCHEMA), &error))
        qFatal("cannot create test books: %s", qPrintable(error));
    SetProgramFolder(folder());
    if (!TestServer().isEmpty()) {
        // The same tests on a server: empty server books, made as the data module opens them.
        ResetTestServerBooks();
        WriteServerSettings(folder());
    }
}

TestBooks::~TestBooks()
{
    delete DataModule1;
    SetProgramFolder(QString());
}

TDataModule1* TestBooks::openDataModule()
{
    delete DataModule1;
    TDataModule1* dm = TDataModule1::Create();
    if (!dm)
        qFatal("the data module did not open the test books");
    return dm;
}

namespace {
// A statement run on the data module's connection, with its values bound; a
// failure ends the test program with the database's text.
QSqlQuery ran(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1 ? DataModule1->ADOC : QStringLiteral("ADOC")));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}
}  // namespace

void TestBooks::exec(const QString& sql, const QVariantList& values) { ran(sql, values); }

QVariant TestBooks::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = ran(sql, values);
    if (!q.next())
        qFatal("%s: no row", qPrintable(sql));
    return q.value(0);
}

QString TestBooks::joined(const QString& sql, const QVariantList& values, const QString& separator)
{
    QSqlQuery q = ran(sql, values);
    QStringList rows;
    while (q.next()) {
        QStringList columns;
        for (int c = 0; c < q.record().count(); ++c)
            columns << (q.isNull(c) ? QString() : q.value(c).toString());
        rows << columns.join(',');
    }
    return rows.join(separator);
}

void TestBooks::breakWrites(const QString& name, const QString& table, const QString& event, const QString& message,
                            const QString& condition)
{
    if (TestServer().isEmpty()) {
        exec(QStringLiteral("create trigger \"%1\" before %2 on %3 when %4 begin select raise(abort, '%5'); end")
                 .arg(name, event, table, QString(condition).replace(QStringLiteral("true"), QStringLiteral("1")), message));
        return;
    }
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    for (const QString& sql :
         {QStringLiteral("create function \"%1\"() returns trigger language plpgsql as $$ begin raise exception '%2'; end $$")
              .arg(name, message),
          QStringLiteral("create trigger \"%1\" before %2 on %3 for each row when (%4) execute function \"%1\"()")
              .arg(name, event, table, condition)})
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

void TestBooks::mendWrites(const QString& name, const QString& table)
{
    if (TestServer().isEmpty()) {
        exec(QStringLiteral("drop trigger \"%1\"").arg(name));
        return;
    }
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    if (!q.exec(QStringLiteral("drop trigger \"%1\" on %2").arg(name, table)) || !q.exec(QStringLiteral("drop function \"%1\"()").arg(name)))
        qFatal("%s", qPrintable(q.lastError().text()));
}

void TestBooks::addUnit(const QString& name)
{
    exec("insert into 单位设置 (单位名称) values (?)", {name});
    DataModule1->SetDanWei->reopen();
}

namespace {

// Sets or clears the immutable flag; an error number, or 0.
int setImmutable(const QByteArray& path, bool on)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    int error = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = errno;
    } else {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            error = errno;
    }
    ::close(fd);
    return error;
}

}  // namespace

ReadOnlyPath::ReadOnlyPath(const QString& path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() == 0) {
        if (const int error = setImmutable(name, true)) {
            m_why = QStringLiteral("cannot make %1 read-only for the administrator: the immutable flag was refused (%2)")
                        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
            return;
        }
        m_immutable = true;
    } else {
        struct stat st {};
        if (::stat(name.constData(), &st) != 0 || ::chmod(name.constData(), st.st_mode & ~0222) != 0) {
            m_why = QStringLiteral("cannot change the permissions of %1").arg(path);
            return;
        }
        m_mode = int(st.st_mode & 07777);
    }
    // Only what the kernel refuses counts.
    m_ok = ::access(name.constData(), W_OK) != 0;
    if (!m_ok)
        m_why = QStringLiteral("%1 is still writable for this process").arg(path);
}

ReadOnlyPath::~ReadOnlyPath()
{
    const QByteArray name = QFile::encodeName(m_path);
    if (m_immutable)
        setImmutable(name, false);
    if (m_mode >= 0)
        ::chmod(name.constData(), mode_t(m_mode));
}
