#include "server_books/BookCopy.h"

#include "CreateDatabase.h"
#include "core/BookFile.h"
#include "core/BookVersion.h"
#include "core/BulkJournalLoad.h"
#include "core/ServerBook.h"
#include "platform/Dataset.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

static void initSchemaScripts()
{
    Q_INIT_RESOURCE(upgrades);
}

namespace {

// The tables in the order they are written, with whether each row carries a
// key of its own (rowid) and the amount columns whose totals are compared.
struct CopiedTable {
    const char* name;
    bool keyed;
    QStringList amounts;
};
const QList<CopiedTable>& copiedTables()
{
    static const QList<CopiedTable> tables = {
        {"单位设置", true, {}},
        {"凭证分类", true, {}},
        {"结算方式", true, {}},
        {"日记帐菜单", true, {}},
        {"日记帐", true, {QStringLiteral("借方"), QStringLiteral("贷方")}},
        {"日记帐打印", true, {}},
        {"银行余额调节表", true, {QStringLiteral("企业合计"), QStringLiteral("银行合计")}},
        {"支票管理", true, {QStringLiteral("金额")}},
        {"支票", true, {}},
        {"密码管理", true, {}},
        {"网格", true, {}},
        {"银行对帐单", true, {QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("余额")}},
        {"对帐单格式", false, {}},
        {"支票版式", false, {}},
    };
    return tables;
}

class CopyFailed : public std::runtime_error {
public:
    explicit CopyFailed(const QString& why) : std::runtime_error(why.toStdString()), text(why) {}
    QString text;
};


QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw CopyFailed(DatabaseWords(q.lastError()) + QStringLiteral(": ") + sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw CopyFailed(DatabaseWords(q.lastError()) + QStringLiteral(": ") + sql);
    return q;
}

qint64 number(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q = run(db, sql);
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool isServerAddress(const QString& place) { return place.startsWith(QStringLiteral("postgresql://")); }

// One end of the copy, on a connection of its own.
class Books {
public:
    Books(const QString& place, const QString& connection) : m_place(place), m_connection(connection) {}
    ~Books()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }
    QString connection() const { return m_connection; }
    bool server() const { return isServerAddress(m_place); }

    // The books to copy from, brought up to this program's version.
    void openSource()
    {
        QString why;
        if (server()) {
            openServer();
            return;
        }
        const BookCheck check = CheckBook(m_place);
        if (check.state != BookState::Ok)
            throw CopyFailed(WhyBookCannotOpen(check, m_place));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_place);
        if (!db.open())
            throw CopyFailed(db.lastError().text());
        if (!UpgradeBook(db, m_place, &why))
            throw CopyFailed(QStringLiteral("帐簿升级失败，帐簿没有改动：") + why);
    }

    // The books to copy to: new and empty, of this program's version.
    void openTarget()
    {
        if (server()) {
            openServer();
            QSqlDatabase d = db();
            for (const CopiedTable& t : copiedTables()) {
                if (QString::fromUtf8(t.name) != QStringLiteral("网格")
                    && number(d, QStringLiteral("select count(*) from \"%1\"").arg(QString::fromUtf8(t.name))) > 0)
                    throw CopyFailed(QStringLiteral("服务器上的帐簿“%1”已经有资料，不能复制到那里。").arg(m_place));
            }
            return;
        }
        if (QFile::exists(m_place))
            throw CopyFailed(QStringLiteral("“%1”已经存在，不能覆盖。请另取一个文件名。").arg(m_place));
        // The copy is written under a name of its own and takes the target's
        // name only when whole: a copy cut short leaves no book under it.
        // What an earlier copy cut short left under that name goes first.
        removeWorkFile();
        initSchemaScripts();
        QString why;
        if (!CreateDatabase(workFile(), QStringLiteral(":/db/schema.sql"), &why))
            throw CopyFailed(QStringLiteral("不能建立“%1”：%2").arg(workFile(), why));
        m_created = true;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(workFile());
        if (!db.open())
            throw CopyFailed(QStringLiteral("不能打开“%1”：%2").arg(m_place, db.lastError().text()));
    }

    // A file made for the copy that did not become whole goes again.
    void discard()
    {
        if (!m_created)
            return;
        {
            QSqlDatabase d = db();
            d.close();
        }
        removeWorkFile();
    }

    // The whole copy takes the target's name (never over a file that
    // appeared there meanwhile).
    void keep()
    {
        if (!m_created)
            return;
        {
            QSqlDatabase d = db();
            d.close();
        }
        if (!QFile::rename(workFile(), m_place))
            throw CopyFailed(QStringLiteral("复制好的帐簿不能改名为“%1”（那里已经有文件了，或者文件夹不能写入）。").arg(m_place));
        m_created = false;
    }

private:
    QString workFile() const { return m_place + QStringLiteral(".copy.tmp"); }
    void removeWorkFile() const
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(workFile() + QLatin1String(suffix));
    }

    void openServer()
    {
        const QUrl url(m_place);
        if (!url.isValid() || url.path().size() < 2)
            throw CopyFailed(QStringLiteral("服务器地址“%1”不对，应当像 postgresql://用户@主机:端口/数据库 这样。").arg(m_place));
        if (!url.password().isEmpty())
            throw CopyFailed(QStringLiteral("服务器地址里不能写密码：请把密码放在只有自己能读的密码文件里（songguobu.ini 的 PasswordFile），或者 ~/.pgpass。"));
        ServerSettings s = ServerSettingsFromIni();
        s.host = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
        s.port = url.port(5432);
        s.name = url.path().mid(1);
        s.user = url.userName();
        // A socket's folder comes as ?host=/path, as libpq's own addresses write it.
        const QString socket = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
        if (!socket.isEmpty())
            s.host = socket;
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kServerDriver), m_connection);
        if (!db.isValid())
            throw CopyFailed(QStringLiteral("找不到数据库驱动程序“QPSQL”（Debian 软件包 libqt6sql6-psql）。"));
        QString why;
        if (!OpenServer(db, s, &why))
            throw CopyFailed(why);
        if (!PrepareServerBook(db, &why))
            throw CopyFailed(why);
    }

    QString m_place;
    QString m_connection;
    bool m_created = false;
};

QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    const QSqlRecord record = db.record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i) != QLatin1String("rowid"))
            columns << record.fieldName(i);
    return columns;
}

// Column names as the program writes them, unquoted: the server folds
// 网格's Name, Numbers and Size as it folds the program's own statements.
QString columnList(const QStringList& names) { return names.join(QStringLiteral(", ")); }

// Row counts and amount totals in whole cents, one line per table.
QStringList figures(QSqlDatabase& db)
{
    QStringList lines;
    for (const CopiedTable& t : copiedTables()) {
        const QString table = QString::fromUtf8(t.name);
        QString line = QStringLiteral("%1 %2 行").arg(table).arg(number(db, QStringLiteral("select count(*) from \"%1\"").arg(table)));
        for (const QString& a : t.amounts)
            line += QStringLiteral("，%1 %2 分")
                        .arg(a.endsWith(QStringLiteral("合计")) ? a : a + QStringLiteral("合计"))
                        .arg(number(db, QStringLiteral("select coalesce(sum(cast(round(coalesce(\"%1\", 0) * 100) as bigint)), 0)"
                                                       " from \"%2\"")
                                            .arg(a, table)));
        lines << line;
    }
    lines << QStringLiteral("日记帐月计 %1 行，借方分合计 %2，贷方分合计 %3，最低分合计 %4")
                 .arg(number(db, QStringLiteral("select count(*) from 日记帐月计")))
                 .arg(number(db, QStringLiteral("select coalesce(sum(借方分), 0) from 日记帐月计")))
                 .arg(number(db, QStringLiteral("select coalesce(sum(贷方分), 0) from 日记帐月计")))
                 .arg(number(db, QStringLiteral("select coalesce(sum(最低分), 0) from 日记帐月计")));
    return lines;
}

// Rows per insert statement: well within both engines' limit of bound values
// (SQLite's 32,766, the server's 65,535) for the widest table.
constexpr int kRowsPerInsert = 100;

void copyTable(QSqlDatabase& from, QSqlDatabase& to, const CopiedTable& t)
{
    const QString table = QString::fromUtf8(t.name);
    const QStringList columns = columnsOf(to, table);
    QStringList names = columns;
    if (t.keyed)
        names.prepend(QStringLiteral("rowid"));
    run(to, QStringLiteral("delete from \"%1\"").arg(table));
    QSqlQuery read = run(from, QStringLiteral("select %1 from \"%2\"%3")
                                   .arg(columnList(names), table, t.keyed ? QStringLiteral(" order by rowid") : QString()));
    // The rows go in kRowsPerInsert at a time, each group one statement: a
    // server then answers once per group, not once per row.
    const QString row = QStringLiteral("(%1)").arg(QStringList(names.size(), QStringLiteral("?")).join(','));
    auto insertOf = [&](int rows) {
        QSqlQuery write(to);
        if (!write.prepare(QStringLiteral("insert into \"%1\" (%2) values %3")
                               .arg(table, columnList(names), QStringList(rows, row).join(','))))
            throw CopyFailed(DatabaseWords(write.lastError()));
        return write;
    };
    QSqlQuery full = insertOf(kRowsPerInsert);
    QVariantList values;
    auto write = [&](QSqlQuery& insert) {
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i]);
        if (!insert.exec())
            throw CopyFailed(QStringLiteral("%1：%2").arg(table, DatabaseWords(insert.lastError())));
        values.clear();
    };
    while (read.next()) {
        for (int i = 0; i < names.size(); ++i)
            values << read.value(i);
        if (values.size() == kRowsPerInsert * names.size())
            write(full);
    }
    if (!values.isEmpty()) {
        QSqlQuery rest = insertOf(int(values.size() / names.size()));
        write(rest);
    }
    // The server's keys go on after the copied ones.
    if (t.keyed && IsServerBook(to))
        run(to, QStringLiteral("select setval(pg_get_serial_sequence('\"%1\"', 'rowid'), coalesce(max(rowid), 0) + 1, false)"
                               " from \"%1\"")
                    .arg(table));
}

}  // namespace

BookCopyResult CopyBook(const QString& from, const QString& to)
{
    BookCopyResult result;
    Books source(from, QStringLiteral("copy_from"));
    Books target(to, QStringLiteral("copy_to"));
    try {
        if (from == to || (!isServerAddress(from) && QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()))
            throw CopyFailed(QStringLiteral("复制的来处和去处是同一本帐簿。"));
        source.openSource();
        target.openTarget();
        QSqlDatabase in = source.db();
        QSqlDatabase out = target.db();
        // What is read is one moment of the books, while others may write
        // them: on a server one snapshot for every table and for the figures
        // compared (a file's read transaction is one already).
        Transaction reading(source.connection());
        if (source.server()) {
            QSqlQuery snapshot(in);  // a statement the server does not prepare
            if (!snapshot.exec(QStringLiteral("set transaction isolation level repeatable read, read only")))
                throw CopyFailed(DatabaseWords(snapshot.lastError()));
        }
        Transaction writing(target.connection());
        {
            BulkJournalLoad load(target.connection());
            for (const CopiedTable& t : copiedTables())
                copyTable(in, out, t);
            load.finish();
        }
        const QStringList before = figures(in);
        const QStringList after = figures(out);
        if (before != after) {
            result.lines << QStringLiteral("复制后的帐簿与原帐簿不一致，没有保存：");
            for (int i = 0; i < before.size(); ++i)
                if (before[i] != after.value(i))
                    result.lines << QStringLiteral("  原帐簿：%1").arg(before[i]) << QStringLiteral("  复制后：%1").arg(after.value(i));
            throw CopyFailed(result.lines.join('\n'));
        }
        writing.commit();
        reading.commit();
        target.keep();
        result.lines = after;
        result.ok = true;
    } catch (const CopyFailed& e) {
        result.lines = QStringList{e.text};
    } catch (const DbError& e) {
        result.lines = QStringList{e.text()};
    }
    if (!result.ok)
        target.discard();
    return result;
}

int CopyBookCommand(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() != 2) {
        err << "用法：SongGuoBu --copy-book 来处 去处\n"
               "来处、去处：帐簿文件的路径，或者服务器地址 postgresql://用户@主机:端口/数据库\n";
        return 2;
    }
    const BookCopyResult r = CopyBook(arguments[0], arguments[1]);
    QTextStream& to = r.ok ? out : err;
    to << (r.ok ? QStringLiteral("复制完成，两边一致：\n") : QStringLiteral("没有复制：\n"));
    for (const QString& line : r.lines)
        to << line << '\n';
    return r.ok ? 0 : 1;
}
