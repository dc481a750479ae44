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
const int kServerSchemaVersion = 8;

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

QString WhyServerRefused(const ServerSettings& s, const QString& serverText)
{
    const QString place = QStringLiteral("%1:%2").arg(s.host).arg(s.port);
    QString reason;
    auto says = [&serverText](const char* words) { return serverText.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (says("password authentication failed") || says("password is required") || says("no password supplied"))
        reason = QStringLiteral("密码不对：服务器 %1 不接受用户“%2”的密码。").arg(place, s.user);
    else if (SaysNoRights(serverText))
        reason = QStringLiteral("这个用户（%1）没有帐簿的权限。请管理员用 db/server/grant_cashier.sql 给它权限。").arg(s.user);
    else if (says("database") && says("does not exist"))
        reason = QStringLiteral("服务器 %1 上没有数据库“%2”。").arg(place, s.name);
    else if (says("role") && says("does not exist"))
        reason = QStringLiteral("服务器 %1 上没有用户“%2”。").arg(place, s.user);
    else if (says("no pg_hba.conf entry"))
        reason = QStringLiteral("服务器 %1 不让用户“%2”从这台电脑连接帐簿“%3”。").arg(place, s.user, s.name);
    else if (says("could not connect") || says("connection refused") || says("no such file or directory")
             || says("timeout expired") || says("could not translate host name") || says("no route to host")
             || says("network is unreachable") || says("connection to server"))
        reason = QStringLiteral("服务器没有响应：%1。请检查服务器是否开着，地址和端口是否对。").arg(place);
    else
        reason = QStringLiteral("不能使用服务器 %1 上的帐簿“%2”。").arg(place, s.name);
    return serverText.isEmpty() ? reason : reason + QLatin1Char('\n') + serverText;
}

bool SaysNoRights(const QString& serverText)
{
    return serverText.contains(QLatin1String("permission denied"), Qt::CaseInsensitive)
           || serverText.contains(QLatin1String("must be owner"), Qt::CaseInsensitive);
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
            *why = WhyServerRefused(s, DatabaseWords(db.lastError()).trimmed());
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
    const int version = ServerBookVersion(db);
    if (version == kBookVersion)
        return true;
    // Books this user may not read (a role without grants): the server's
    // own words, from a statement outside any transaction.
    if (version < 0)
        return run(db, QStringLiteral("select max(版本) from 帐簿版本"), why), false;
    // A second program opening the same empty books waits here, then finds
    // them made. The lock is the session's, taken before the transaction:
    // the transaction that begins after it reads the catalog as the first
    // program left it (one begun before it could still find no table).
    if (!run(db, QStringLiteral("select pg_advisory_lock(%1)").arg(kUpgradeLock), why))
        return false;
    auto unlock = [&db]() {
        QSqlQuery q(db);
        q.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(kUpgradeLock));
    };
    if (!db.transaction()) {
        if (why)
            *why = DatabaseWords(db.lastError());
        unlock();
        return false;
    }
    auto failed = [&db, &unlock]() {
        db.rollback();
        unlock();
        return false;
    };
    const int from = ServerBookVersion(db);
    if (from < 0) {
        failed();
        return run(db, QStringLiteral("select max(版本) from 帐簿版本"), why), false;
    }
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
    unlock();
    return true;
}

bool StartServerSession(QSqlDatabase& db, QString* why)
{
    // The program's statements are prepared once a session (ReusedStatement);
    // each run is still planned for its own values, as a statement prepared
    // for one run was, so that a span of one day and one of ten years each
    // get their plan (a server before 12 has no such setting).
    return run(db, QStringLiteral("select set_config('plan_cache_mode', 'force_custom_plan', false)"
                                  " where current_setting('server_version_num')::integer >= 120000"), why)
        && run(db, QStringLiteral("create temporary table 日记帐打印 (like public.日记帐打印 including all)"), why);
}
