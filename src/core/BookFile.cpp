#include "core/BookFile.h"

#include "core/BookVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The tables every 松果簿 book has had from its first version on.
const char* const kBookTables[] = {"单位设置", "凭证分类", "结算方式", "日记帐菜单", "日记帐", "日记帐打印",
                                   "银行余额调节表", "支票管理", "支票", "密码管理", "网格"};

// The tables the program reads before its first window shows.
const char* const kStartTables[] = {"网格", "支票", "单位设置", "凭证分类", "结算方式", "密码管理"};

// A read-only connection of its own on path, removed when it goes out of scope.
class ReadOnlyConnection {
public:
    ReadOnlyConnection(const QString& path, const QString& name) : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        m_opened = db.open();
        if (!m_opened)
            m_error = db.lastError().text();
    }
    ~ReadOnlyConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool opened() const { return m_opened; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_opened = false;
    QString m_error;
};

// The first line of a check's answer; "ok" when SQLite found nothing.
QString quickCheck(QSqlDatabase db, const QString& table, QString* error)
{
    QSqlQuery q(db);
    const QString sql = table.isEmpty() ? QStringLiteral("pragma quick_check")
                                        : QStringLiteral("pragma quick_check(\"%1\")").arg(table);
    if (!q.exec(sql) || !q.next()) {
        *error = q.lastError().text();
        return {};
    }
    return q.value(0).toString();
}

}  // namespace

bool PathIsWritable(const QString& path)
{
    // access() asks the kernel, so a read-only mount or an immutable file
    // counts even for the administrator, which the permission bits would miss.
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

bool BooksAreReadOnly(const QString& path)
{
    // SQLite writes its journal beside the books, so a read-only folder
    // stops every save as surely as a read-only file.
    return !PathIsWritable(path) || !PathIsWritable(QFileInfo(path).absolutePath());
}

BookCheck CheckFromError(const QString& text, const QString& path)
{
    BookCheck check;
    check.detail = text;
    if (text.contains(QLatin1String("locked"), Qt::CaseInsensitive))
        check.state = BookState::Locked;
    else if (text.contains(QLatin1String("file is not a database"), Qt::CaseInsensitive))
        check.state = BookState::NotABook;
    else if (SaysDamaged(text))
        check.state = BookState::Damaged;
    else if ((QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-journal")))
             && BooksAreReadOnly(path))
        check.state = BookState::LogOnReadOnly;
    else
        check.state = BookState::CannotOpen;
    return check;
}

bool SaysDamaged(const QString& dbText)
{
    return dbText.contains(QLatin1String("malformed"), Qt::CaseInsensitive)
           || dbText.contains(QLatin1String("corrupt"), Qt::CaseInsensitive);
}

void RollBackInterruptedWrite(const QString& path)
{
    // A rollback journal left by a killed write is "hot": the next connection
    // that reads must put the pages it holds back first, and a read-only one
    // cannot, so the look before opening would fail on books that are whole.
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) || BooksAreReadOnly(path))
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        // The first read takes the shared lock, and with it rolls a hot journal back.
        sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

BookCheck CheckBook(const QString& path)
{
    BookCheck check;
    auto failed = [&path](const QString& text) { return CheckFromError(text, path); };
    const QFileInfo file(path);
    if (!file.exists()) {
        check.state = BookState::Missing;
        return check;
    }
    // An empty file would open as an empty database.
    if (file.size() == 0) {
        check.state = BookState::NotABook;
        return check;
    }
    ReadOnlyConnection connection(path, QStringLiteral("BookCheck"));
    if (!connection.opened())
        return failed(connection.error());
    QSqlDatabase db = connection.db();

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select name from sqlite_master where type = 'table'")))
        return failed(q.lastError().text());
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    if (q.lastError().isValid())
        return failed(q.lastError().text());
    for (const char* table : kBookTables) {
        if (!tables.contains(QString::fromUtf8(table))) {
            check.state = BookState::NotABook;
            return check;
        }
    }
    if (!q.exec(QStringLiteral("pragma user_version")) || !q.next())
        return failed(q.lastError().text());
    check.version = q.value(0).toInt();
    if (check.version > kBookVersion) {
        check.state = BookState::Newer;
        return check;
    }
    for (const char* table : kStartTables) {
        QString error;
        const QString answer = quickCheck(db, QString::fromUtf8(table), &error);
        if (!error.isEmpty())
            return failed(error);
        if (answer != QLatin1String("ok")) {
            check.state = BookState::Damaged;
            check.detail = answer;
            return check;
        }
    }
    return check;
}

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

namespace {

// The check of every page; running(handle) is told the connection's handle
// while the check reads, and null before the connection closes.
QString checkEveryPage(const QString& path, const QString& connectionName, const std::function<void(sqlite3*)>& running)
{
    ReadOnlyConnection connection(path, connectionName);
    if (!connection.opened())
        return SaysDamaged(connection.error()) ? connection.error() : QString();
    if (running)
        running(SqliteHandle(connection.db()));
    QString error;
    const QString answer = quickCheck(connection.db(), {}, &error);
    if (running)
        running(nullptr);
    // Only damage counts: a book that another program holds for a moment,
    // or a check stopped as the program ends, is not damaged.
    if (!error.isEmpty())
        return SaysDamaged(error) ? error : QString();
    return answer == QLatin1String("ok") ? QString() : answer;
}

}  // namespace

QString CheckWholeBook(const QString& path, const QString& connectionName)
{
    return checkEveryPage(path, connectionName, {});
}

QString WhyBookCannotOpen(const BookCheck& check, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    switch (check.state) {
    case BookState::Missing:
        return QStringLiteral("找不到帐簿文件“%1”。请把帐簿文件放回程序所在的文件夹。").arg(path);
    case BookState::NotABook:
        return QStringLiteral("“%1”不是松果簿的帐簿（空文件、其他文件或其他程序的数据库），或者已严重损坏。"
                              "请用松果簿的帐簿文件或备份替换它。")
            .arg(name);
    case BookState::Newer:
        return QStringLiteral("帐簿“%1”的版本是 %2，本程序只能打开版本 %3 及以前的帐簿。请使用新版本的松果簿打开它。")
            .arg(name)
            .arg(check.version)
            .arg(kBookVersion);
    case BookState::Locked:
        return QStringLiteral("帐簿文件正被另一个程序使用。请关闭那个程序后再启动松果簿。");
    case BookState::Damaged:
        return QStringLiteral("帐簿文件“%1”已损坏。请用备份的帐簿文件替换它。").arg(name);
    case BookState::LogOnReadOnly: {
        const QString log = name + (QFileInfo::exists(path + QStringLiteral("-wal")) ? QStringLiteral("-wal")
                                                                                   : QStringLiteral("-journal"));
        return QStringLiteral("上次程序没有正常结束，留下的日志文件“%2”还没有写回帐簿，而帐簿所在的文件夹是只读的。"
                              "请把“%1”和“%2”一起复制到可以写入的文件夹，从那里打开。")
            .arg(name, log);
    }
    case BookState::Ok:
    case BookState::CannotOpen:
        break;
    }
    return QStringLiteral("不能打开帐簿文件“%1”。").arg(path) + (check.detail.isEmpty() ? QString() : u'\n' + check.detail);
}

QString DamagedBooksNotice(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return QStringLiteral("帐簿文件“%1”已损坏：从现在起只能查看，不能保存修改，以免损坏扩大。\n\n"
                          "请退出松果簿，把损坏的“%1”移到别处保存，再把最近的备份帐簿复制到程序所在的文件夹，"
                          "改名为“%1”，然后重新启动。")
        .arg(name);
}

WholeBookCheck::WholeBookCheck(const QString& path, QObject* parent) : QObject(parent), m_path(path) {}

WholeBookCheck::~WholeBookCheck()
{
    stop();
    wait();
    delete m_thread;
}

void WholeBookCheck::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] {
        m_finding = checkEveryPage(m_path, QStringLiteral("WholeBookCheck"), [this](sqlite3* handle) {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_handle = handle;
            if (handle && m_stopped)
                sqlite3_interrupt(handle);
        });
    });
    connect(m_thread, &QThread::finished, this, [this] {
        if (!m_finding.isEmpty())
            emit damaged(m_finding);
        emit finished();
    });
    m_thread->start(QThread::LowestPriority);
}

void WholeBookCheck::stop()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_stopped = true;
    if (m_handle)
        sqlite3_interrupt(m_handle);
}

void WholeBookCheck::wait()
{
    if (m_thread)
        m_thread->wait();
}
