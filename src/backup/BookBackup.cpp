#include "backup/BookBackup.h"

#include "core/BookFile.h"
#include "core/BookVersion.h"
#include "platform/Desktop.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <filesystem>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const QString kBackupPrefix = QStringLiteral("松果簿备份");
const QString kDailyBackupPrefix = QStringLiteral("松果簿自动备份");
const QString kBeforeRestorePrefix = QStringLiteral("松果簿恢复前备份");

namespace {

// Pages a step copies: 4 MB of the usual 4 KB pages. Between steps the gauge
// moves; memory stays at SQLite's page cache whatever the size of the books.
constexpr int kStepPages = 1024;
// How often a step that finds the books busy is tried again, 50 ms apart.
constexpr int kBusyTries = 100;

void removeWithJournal(const QString& file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
}

QString cannotWrite(const QString& folder)
{
    return QStringLiteral("不能在文件夹“%1”里写入文件（文件夹不存在、是只读的或者没有权限）。请换一个文件夹。")
        .arg(QDir::toNativeSeparators(folder));
}

QString copyFailure(int code, const QString& text, const QString& folder)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足，复制没有完成，也没有留下不完整的文件。请腾出磁盘空间，或者换一个磁盘。");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return cannotWrite(folder);
    default:
        return QStringLiteral("复制没有完成，也没有留下不完整的文件：\n") + text;
    }
}

// One read transaction of the connection for as long as it lives, unless the
// connection is in one already: every step of a copy then reads the same
// moment of the books, and writes of other connections do not restart it.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : m_db(db)
    {
        if (!sqlite3_get_autocommit(db))
            return;
        m_code = sqlite3_exec(db, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        m_began = true;
        if (m_code != SQLITE_OK)
            m_error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    ~ReadTransaction()
    {
        if (m_began && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
    }
    int code() const { return m_code; }
    QString error() const { return m_error; }

private:
    sqlite3* m_db;
    bool m_began = false;
    int m_code = SQLITE_OK;
    QString m_error;
};

// Copies every page of source's main database into a new file at path, then
// turns the copy's journal mode to delete (a copy of books in WAL mode says
// WAL in its header), so that it is one file that opens anywhere. The copy
// commits with SQLite's full sync. Returns SQLite's code; *error its words.
int copyPages(sqlite3* source, const QString& path, const CopyProgress& progress, QString* error)
{
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main")) {
            int busy = 0;
            do {
                rc = sqlite3_backup_step(b, kStepPages);
                if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
                    const int total = sqlite3_backup_pagecount(b);
                    progress(total - sqlite3_backup_remaining(b), total);
                }
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    if (++busy > kBusyTries)
                        break;
                    sqlite3_sleep(50);
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            const int finished = sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = finished;
            if (rc != SQLITE_OK)
                *error = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            rc = sqlite3_extended_errcode(dest);
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(dest, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && error->isEmpty())
        *error = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int closed = sqlite3_close(dest);
    if (rc == SQLITE_OK && closed != SQLITE_OK) {
        rc = closed;
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    }
    return rc;
}

// Copies source into target under "<target>.tmp", renamed when whole. The
// copy has the permissions of the file `like` (the books) from its first byte.
CopyResult copyToNewFile(sqlite3* source, const QString& target, const QString& like, const CopyProgress& progress)
{
    CopyResult result;
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (info.exists()) {
        result.error = QStringLiteral("文件“%1”已经存在。为了不覆盖它，请换一个文件名。").arg(info.fileName());
        return result;
    }
    if (!QFileInfo(folder).isDir() || !PathIsWritable(folder)) {
        result.error = cannotWrite(folder);
        return result;
    }
    ReadTransaction reading(source);
    if (reading.code() != SQLITE_OK) {
        result.error = QStringLiteral("不能读取帐簿：\n") + reading.error();
        return result;
    }
    const QString partial = PartialFileName(target);
    removeWithJournal(partial);
    if (!CreateEmptyFileLike(partial, like)) {
        result.error = cannotWrite(folder);
        return result;
    }
    QString why;
    const int rc = copyPages(source, partial, progress, &why);
    if (rc != SQLITE_OK) {
        removeWithJournal(partial);
        result.error = copyFailure(rc, why, folder);
        return result;
    }
    // A rename that never replaces: a file that appeared meanwhile stays as it is.
    if (!QFile::rename(partial, target)) {
        removeWithJournal(partial);
        result.error = QFileInfo::exists(target)
                           ? QStringLiteral("文件“%1”已经存在。为了不覆盖它，请换一个文件名。").arg(info.fileName())
                           : cannotWrite(folder);
        return result;
    }
    SyncFolder(folder);
    result.ok = true;
    result.size = QFileInfo(target).size();
    return result;
}

// A read-only SQLite connection of its own on a file.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path)
    {
        m_code = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        if (m_code == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 2000);
    }
    ~ReadOnlyFile() { sqlite3_close(m_db); }
    sqlite3* handle() const { return m_code == SQLITE_OK ? m_db : nullptr; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(m_code)); }

private:
    sqlite3* m_db = nullptr;
    int m_code = SQLITE_OK;
};

QString stateFile(const QString& bookPath) { return BackupFolder(bookPath) + QStringLiteral("自动备份.ini"); }

// "<prefix>-yyyyMMdd-hhmm[-n].db": the time and the number, for ordering.
const QRegularExpression& dailyName()
{
    static const QRegularExpression re(QStringLiteral("^%1-(\\d{8})-(\\d{4})(?:-(\\d+))?\\.db$")
                                           .arg(QRegularExpression::escape(kDailyBackupPrefix)));
    return re;
}

// Whether a write-ahead log with frames lies beside the books: what it holds
// is in no header and no size of the file, so the books count as changed.
bool logHoldsWrites(const QString& bookPath)
{
    constexpr qint64 kLogHeader = 32;
    return QFileInfo(bookPath + QStringLiteral("-wal")).size() > kLogHeader;
}

QString fingerprintOf(sqlite3* db, const QString& bookPath)
{
    if (!db || logHoldsWrites(bookPath))
        return {};
    ReadTransaction reading(db);
    if (reading.code() != SQLITE_OK)
        return {};
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    unsigned char counter[4] = {};
    if (file->pMethods->xRead(file, counter, 4, 24) != SQLITE_OK)
        return {};
    const quint32 changes = quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8 | counter[3];
    QString identity;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(bookPath).constData(), &st) != 0)
        return {};
    identity = QStringLiteral("%1:%2:%3").arg(quint64(st.st_dev)).arg(quint64(st.st_ino)).arg(qint64(st.st_size));
#else
    identity = QString::number(QFileInfo(bookPath).size());
#endif
    return identity + u':' + QString::number(changes);
}

}  // namespace

QString BackupFolder(const QString& bookPath)
{
    return QFileInfo(bookPath).absolutePath() + QStringLiteral("/备份/");
}

QString FreeBackupName(const QString& folder, const QString& prefix, const QDateTime& at)
{
    QString dir = folder;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const QString stem = dir + prefix + u'-' + at.toString(QStringLiteral("yyyyMMdd-hhmm"));
    QString name = stem + QStringLiteral(".db");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral(".tmp")); ++n)
        name = stem + QStringLiteral("-%1.db").arg(n);
    return name;
}

CopyResult BackUpBook(const QSqlDatabase& db, const QString& target, const CopyProgress& progress)
{
    sqlite3* source = SqliteHandle(db);
    if (!source || !db.isOpen()) {
        CopyResult result;
        result.error = QStringLiteral("只有打开的 SQLite 帐簿才能备份。");
        return result;
    }
    return copyToNewFile(source, target, QString::fromUtf8(sqlite3_db_filename(source, "main")), progress);
}

bool MakeBackupFolder(const QString& bookPath)
{
    const QString folder = BackupFolder(bookPath);
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
#ifdef Q_OS_UNIX
    // Those who may not read the books get no look at the folder of their
    // copies either, and nobody more than the books' folder lets in.
    struct stat book {}, books {};
    if (::stat(QFile::encodeName(bookPath).constData(), &book) == 0
        && ::stat(QFile::encodeName(QFileInfo(bookPath).absolutePath()).constData(), &books) == 0) {
        mode_t mode = S_IRWXU;
        if (book.st_mode & S_IRGRP)
            mode |= books.st_mode & S_IRWXG;
        if (book.st_mode & S_IROTH)
            mode |= books.st_mode & S_IRWXO;
        ::chmod(QFile::encodeName(folder).constData(), mode);
    }
#endif
    return true;
}

void RemoveUnfinishedBackups(const QString& folder)
{
    QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.db.tmp"), QStringLiteral("*.db.tmp-journal")}, QDir::Files))
        dir.remove(file);
}

BackupCheck CheckBackupFile(const QString& file, const QString& bookPath)
{
    BackupCheck result;
    const QFileInfo info(file);
    const QString name = info.fileName();
    const QString untouched = QStringLiteral("\n\n帐簿没有改动。");
    auto refuse = [&result, &untouched](const QString& why) {
        result.why = why + untouched;
        return result;
    };
    if (info.exists() && info.canonicalFilePath() == QFileInfo(bookPath).canonicalFilePath())
        return refuse(QStringLiteral("“%1”就是正在使用的帐簿，不能用它自己来恢复。请选择一个备份文件。").arg(name));
    if (info.isDir())
        return refuse(QStringLiteral("“%1”是文件夹，不是帐簿的备份。").arg(name));
    const QString damaged = QStringLiteral("“%1”已损坏，不能用来恢复。请选择另一个备份。").arg(name);
    const BookCheck check = CheckBook(file);
    result.version = check.version;
    switch (check.state) {
    case BookState::Ok:
        break;
    case BookState::Missing:
        return refuse(QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(file)));
    case BookState::NotABook:
        return refuse(QStringLiteral("“%1”不是松果簿的帐簿或备份（空文件、其他文件或其他程序的数据库），"
                                     "或者已严重损坏，不能用来恢复。")
                          .arg(name));
    case BookState::Newer:
        return refuse(QStringLiteral("“%1”是新版本松果簿的帐簿（版本 %2），本程序只能使用版本 %3 及以前的帐簿。"
                                     "请用新版本的松果簿恢复它。")
                          .arg(name)
                          .arg(check.version)
                          .arg(kBookVersion));
    case BookState::Locked:
        return refuse(QStringLiteral("“%1”正被另一个程序使用，现在不能读取。请关闭那个程序后再恢复。").arg(name));
    case BookState::Damaged:
        return refuse(damaged + u'\n' + check.detail);
    case BookState::LogOnReadOnly:
    case BookState::CannotOpen:
        return refuse(QStringLiteral("不能读取“%1”。\n").arg(name) + check.detail);
    }
    // Every page of every table and index, not only what the start reads.
    // SQLite's quick check: the full integrity check also matches every index
    // entry with its row, which takes some 20 times as long on a large book
    // (30 s against 1.6 s for 1,000,000 rows) and finds no damage of the
    // file that this misses.
    ReadOnlyFile candidate(file);
    if (!candidate.handle())
        return refuse(QStringLiteral("不能读取“%1”。\n").arg(name) + candidate.error());
    sqlite3_stmt* stmt = nullptr;
    QString answer;
    int rc = sqlite3_prepare_v2(candidate.handle(), "pragma quick_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    const QString error = QString::fromUtf8(sqlite3_errmsg(candidate.handle()));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        return refuse(SaysDamaged(error) ? damaged + u'\n' + error : QStringLiteral("不能读取“%1”。\n").arg(name) + error);
    if (answer != QLatin1String("ok"))
        return refuse(damaged + u'\n' + answer);
    result.ok = true;
    return result;
}

QString RestoredBookName(const QString& bookPath) { return bookPath + QStringLiteral(".restore.tmp"); }

CopyResult PrepareRestore(const QString& backup, const QString& bookPath, const CopyProgress& progress)
{
    RemoveRestoreLeftovers(bookPath);
    ReadOnlyFile source(backup);
    if (!source.handle()) {
        CopyResult result;
        result.error = QStringLiteral("不能读取“%1”。\n").arg(QFileInfo(backup).fileName()) + source.error();
        return result;
    }
    // The restored books keep the permissions the books have.
    return copyToNewFile(source.handle(), RestoredBookName(bookPath), bookPath, progress);
}

bool PutRestoredBookInPlace(const QString& bookPath, QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString restored = RestoredBookName(bookPath);
    if (!QFileInfo::exists(restored))
        return failed(QStringLiteral("要恢复的帐簿副本“%1”不见了。").arg(QFileInfo(restored).fileName()));
    const QString inUse = QStringLiteral("帐簿正被另一个程序使用，现在不能替换。请关闭那个程序后再恢复。");
    if (QFileInfo::exists(bookPath)) {
        // The last connection folds the write-ahead log back into the books
        // and removes it; a crash's journal is rolled back on opening.
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(bookPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            rc = sqlite3_exec(db, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            return failed(inUse);
    }
    // A log left here would be read into the new books on their first opening.
    for (const char* log : {"-wal", "-journal"})
        if (QFileInfo::exists(bookPath + QString::fromLatin1(log)))
            return failed(QStringLiteral("帐簿旁边的日志文件“%1%2”没能写回帐簿（也许另一个程序正在使用帐簿），"
                                         "现在不能替换。请关闭其他程序后再恢复。")
                              .arg(QFileInfo(bookPath).fileName(), QString::fromLatin1(log)));
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(restored).toStdString()),
                            std::filesystem::path(QFile::encodeName(bookPath).toStdString()), ec);
    if (ec)
        return failed(QStringLiteral("不能用恢复的帐簿替换“%1”：%2")
                          .arg(QFileInfo(bookPath).fileName(), QString::fromLocal8Bit(ec.message().c_str())));
    SyncFolder(QFileInfo(bookPath).absolutePath());
    // The old books' index of their log, which nobody holds any more.
    QFile::remove(bookPath + QStringLiteral("-shm"));
    return true;
}

void RemoveRestoreLeftovers(const QString& bookPath)
{
    // The copy beside the books, finished or (under its own temporary name) not.
    removeWithJournal(RestoredBookName(bookPath));
    removeWithJournal(RestoredBookName(bookPath) + QStringLiteral(".tmp"));
}

QString BookFingerprint(const QSqlDatabase& db, const QString& bookPath) { return fingerprintOf(SqliteHandle(db), bookPath); }

QString BookFingerprint(const QString& bookPath)
{
    if (!QFileInfo::exists(bookPath))
        return {};
    ReadOnlyFile book(bookPath);
    return fingerprintOf(book.handle(), bookPath);
}

DailyState ReadDailyState(const QString& bookPath)
{
    DailyState state;
    if (!QFileInfo::exists(stateFile(bookPath)))
        return state;
    const QSettings s(stateFile(bookPath), QSettings::IniFormat);
    state.day = QDate::fromString(s.value(QStringLiteral("Daily/Day")).toString(), Qt::ISODate);
    state.unchanged = s.value(QStringLiteral("Daily/Unchanged")).toString();
    return state;
}

bool WriteDailyState(const QString& bookPath, const DailyState& state)
{
    QSettings s(stateFile(bookPath), QSettings::IniFormat);
    s.setValue(QStringLiteral("Daily/Day"), state.day.toString(Qt::ISODate));
    s.setValue(QStringLiteral("Daily/Unchanged"), state.unchanged);
    s.sync();
    return s.status() == QSettings::NoError;
}

DailyDecision DecideDailyBackup(int keep, const QDate& today, const DailyState& state, const QString& fingerprint)
{
    if (keep <= 0)
        return DailyDecision::Off;
    if (state.day == today)
        return DailyDecision::DoneToday;
    if (!fingerprint.isEmpty() && fingerprint == state.unchanged)
        return DailyDecision::Unchanged;
    return DailyDecision::Due;
}

int DailyBackupsKept()
{
    bool ok = false;
    const int keep = Setting(QStringLiteral("Backup/Keep"), 30).toInt(&ok);
    return ok ? std::max(keep, 0) : 30;
}

QStringList DailyBackups(const QString& folder)
{
    struct Found {
        QString name;
        QString when;
        int number;
    };
    QList<Found> found;
    for (const QString& name : QDir(folder).entryList({kDailyBackupPrefix + QStringLiteral("-*.db")}, QDir::Files)) {
        const QRegularExpressionMatch m = dailyName().match(name);
        if (m.hasMatch())
            found << Found{name, m.captured(1) + m.captured(2), m.captured(3).isEmpty() ? 1 : m.captured(3).toInt()};
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.when != b.when ? a.when < b.when : a.number < b.number; });
    QStringList names;
    for (const Found& f : found)
        names << f.name;
    return names;
}

QStringList RotateDailyBackups(const QString& folder, int keep)
{
    QStringList removed;
    const QStringList all = DailyBackups(folder);
    QDir dir(folder);
    for (qsizetype i = 0; i + std::max(keep, 0) < all.size(); ++i)
        if (dir.remove(all[i]))
            removed << all[i];
    return removed;
}

DailyOutcome RunDailyBackup(const QSqlDatabase& db, const QString& bookPath, int keep, const QDateTime& now,
                            const QString& fingerprint, const CopyProgress& progress)
{
    DailyOutcome out;
    const QString folder = BackupFolder(bookPath);
    // What a killed copy left goes at every start, due or not.
    RemoveUnfinishedBackups(folder);
    DailyState state = ReadDailyState(bookPath);
    out.decision = DecideDailyBackup(keep, now.date(), state, fingerprint);
    const bool backedUp = !DailyBackups(folder).isEmpty();
    // Unchanged books need a backup to be unchanged from.
    if (out.decision == DailyDecision::Unchanged && !backedUp)
        out.decision = DailyDecision::Due;
    // The books as they opened are what a daily backup holds.
    if (!fingerprint.isEmpty() && fingerprint == state.unchanged && backedUp)
        out.heldAs = fingerprint;
    if (out.decision == DailyDecision::Due) {
        if (!MakeBackupFolder(bookPath)) {
            out.copy.error = cannotWrite(folder);
        } else {
            const QString file = FreeBackupName(folder, kDailyBackupPrefix, now);
            out.copy = BackUpBook(db, file, progress);
            if (out.copy.ok) {
                out.file = file;
                out.heldAs = fingerprint;
                out.removed = RotateDailyBackups(folder, keep);
            }
        }
        if (out.copy.ok)
            state.day = now.date();
    } else if (out.decision == DailyDecision::Unchanged) {
        state.day = now.date();
    }
    // From here until a clean close notes them again, the books count as
    // changed: a run that is killed leaves its writes in the log, where no
    // fingerprint of the file sees them.
    state.unchanged.clear();
    if (out.copy.ok || QFileInfo::exists(stateFile(bookPath)))
        WriteDailyState(bookPath, state);
    return out;
}

qint64 BooksDataVersion(const QSqlDatabase& db)
{
    sqlite3* handle = SqliteHandle(db);
    sqlite3_stmt* stmt = nullptr;
    qint64 version = -1;
    if (handle && sqlite3_prepare_v2(handle, "pragma data_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

bool BooksWrittenSinceOpen(const QSqlDatabase& db, qint64 dataVersionAtOpen)
{
    sqlite3* handle = SqliteHandle(db);
    if (!handle || dataVersionAtOpen < 0)
        return true;
    return sqlite3_total_changes(handle) > 0 || BooksDataVersion(db) != dataVersionAtOpen;
}

void NoteBookClosed(const QString& bookPath, const QString& heldAtOpen, bool written)
{
    if (!QFileInfo::exists(stateFile(bookPath)))
        return;
    // Unchanged only after a clean close of books that were what a backup
    // holds when they opened, and that nobody wrote meanwhile.
    const QString now = !written && !heldAtOpen.isEmpty() ? BookFingerprint(bookPath) : QString();
    DailyState state = ReadDailyState(bookPath);
    if (now == state.unchanged)
        return;
    state.unchanged = now;
    WriteDailyState(bookPath, state);
}

void ForgetUnchangedBook(const QString& bookPath)
{
    if (!QFileInfo::exists(stateFile(bookPath)))
        return;
    DailyState state = ReadDailyState(bookPath);
    state.unchanged.clear();
    WriteDailyState(bookPath, state);
}
