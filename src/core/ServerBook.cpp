#include "core/ServerBook.h"

#include "core/BookVersion.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

static void initServerScripts()
{
    Q_INIT_RESOURCE(server);
}

namespace {

// Any number that no other program takes as the lock of its upgrade.
const qint64 kUpgradeLock = 0x5347420001LL;
// The version server/schema.sql creates; later ones come from server/upgrades/N.sql.
const int kServerSchemaVersion = 6;

bool run(QSqlDatabase& db, const QString& sql, QString* why)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (why)
        *why = DatabaseWords(q.lastError());
    return false;
}

QString script(const QString& name, QString* why)
{
    initServerScripts();
    QFile file(QStringLiteral(":/db/server/") + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (why)
            *why = QStringLiteral("程序缺少服务器帐簿的脚本 %1。").arg(name);
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

ServerSettings ServerSettingsFromIni()
{
    ServerSettings s;
    s.host = Setting(QStringLiteral("Database/Host"), QStringLiteral("localhost")).toString();
    s.port = Setting(QStringLiteral("Database/Port"), 5432).toInt();
    s.name = Setting(QStringLiteral("Database/Name"), QStringLiteral("songguobu")).toString();
    s.user = Setting(QStringLiteral("Database/User")).toString();
    s.passwordFile = Setting(QStringLiteral("Database/PasswordFile")).toString();
    return s;
}

QString ReadPasswordFile(const QString& path, QString* why)
{
    auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return QString();
    };
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("找不到密码文件“%1”。").arg(path));
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return refuse(QStringLiteral("密码文件“%1”别人也能读取，程序不用它。请只让自己能读写它（chmod 600）。").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("不能读取密码文件“%1”：%2").arg(path, file.errorString()));
    const QByteArray line = file.readLine().trimmed();
    if (line.isEmpty())
        return refuse(QStringLiteral("密码文件“%1”是空的。").arg(path));
    return QString::fromUtf8(line);
}

bool OpenServer(QSqlDatabase& db, const ServerSettings& s, QString* why)
{
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName(s.name);
    db.setUserName(s.user);
    if (!s.passwordFile.isEmpty()) {
        const QString password = ReadPasswordFile(s.passwordFile, why);
        if (password.isEmpty())
            return false;
        db.setPassword(password);
    }
    // Amounts come back as numbers, as SQLite gives them, not as decimal text.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // A server that does not answer is reported after a while, not waited for.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=SongGuoBu;options=-cclient_min_messages=warning"));
    if (!db.open()) {
        if (why)
            *why = QStringLiteral("不能连接服务器 %1:%2 上的帐簿“%3”：%4")
                       .arg(s.host)
                       .arg(s.port)
                       .arg(s.name, DatabaseWords(db.lastError()));
        return false;
    }
    return true;
}

bool IsServerBook(const QSqlDatabase& db) { return db.driverName() == QLatin1String(kServerDriver); }

int ServerBookVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select to_regclass('帐簿版本') is not null")) || !q.next())
        return -1;
    if (!q.value(0).toBool())
        return 0;
    return q.exec(QStringLiteral("select max(版本) from 帐簿版本")) && q.next() ? q.value(0).toInt() : -1;
}

bool PrepareServerBook(QSqlDatabase& db, QString* why)
{
    if (ServerBookVersion(db) == kBookVersion)
        return true;
    if (!db.transaction()) {
        if (why)
            *why = DatabaseWords(db.lastError());
        return false;
    }
    auto failed = [&db]() {
        db.rollback();
        return false;
    };
    // A second program opening the same empty books waits here, then finds them made.
    if (!run(db, QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kUpgradeLock), why))
        return failed();
    const int from = ServerBookVersion(db);
    if (from < 0)
        return run(db, QStringLiteral("select 1 from 帐簿版本"), why), failed();
    if (from > kBookVersion) {
        if (why)
            *why = QStringLiteral("服务器上的帐簿是新版本（%1）的程序建立的，请使用新版本的程序。").arg(from);
        return failed();
    }
    if (from == 0) {
        const QString schema = script(QStringLiteral("schema.sql"), why);
        if (schema.isEmpty() || !run(db, schema, why))
            return failed();
    }
    // Versions after the one the schema creates come from upgrades/N.sql.
    for (int v = (from == 0 ? kServerSchemaVersion : from) + 1; v <= kBookVersion; ++v) {
        const QString upgrade = script(QStringLiteral("upgrades/%1.sql").arg(v), why);
        if (upgrade.isEmpty() || !run(db, upgrade, why))
            return failed();
        if (!run(db, QStringLiteral("update 帐簿版本 set 版本 = %1").arg(v), why))
            return failed();
    }
    if (!db.commit()) {
        if (why)
            *why = DatabaseWords(db.lastError());
        return failed();
    }
    return true;
}

bool StartServerSession(QSqlDatabase& db, QString* why)
{
    return run(db, QStringLiteral("create temporary table 日记帐打印 (like public.日记帐打印 including all)"), why);
}
