#pragma once
// Copies of the books and their way back: a backup of the open books made
// through the program's own connection with SQLite's online backup (never a
// copy of the live file, whose locks belong to SQLite), the check of a
// backup before it is restored, the restore itself, and the daily backup
// with its rotation. No widgets here: the shell shows what these decide.
//
// Nothing half-written ever carries a finished name: a copy is written under
// "<name>.tmp" in the folder it is meant for and renamed only when whole, and
// the restored books replace the old ones by one rename in their own folder.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlDatabase;

// Pages copied so far, and pages in all.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

struct CopyResult {
    bool ok = false;
    QString error;    // why not, in Chinese, the database's own words after it
    qint64 size = 0;  // the finished file's size in bytes
};

// The names the program gives its backups: the cashier's own (数据备份), the
// daily ones (only these are rotated) and the copy taken before a restore.
extern const QString kBackupPrefix;         // 松果簿备份
extern const QString kDailyBackupPrefix;    // 松果簿自动备份
extern const QString kBeforeRestorePrefix;  // 松果簿恢复前备份

// The folder 备份 beside the books, with a trailing separator.
QString BackupFolder(const QString& bookPath);
// "<prefix>-yyyyMMdd-hhmm.db" in folder, or with -2, -3 … before ".db" when
// that name is taken.
QString FreeBackupName(const QString& folder, const QString& prefix, const QDateTime& at);

// Copies the books open on db into target, a file that must not exist yet,
// in steps of pages (progress after each) under one read transaction of db,
// so that the copy is one moment of the books whatever other connections
// write meanwhile. The copy is a single file (no log beside it).
CopyResult BackUpBook(const QSqlDatabase& db, const QString& target, const CopyProgress& progress = {});

// Makes the folder 备份 beside the books when it is missing, as private as the
// books (no access for those who may not read them) and no more open than
// their folder. False when it could not be made.
bool MakeBackupFolder(const QString& bookPath);

// Removes what a backup cut short left in folder ("*.db.tmp" and its journal).
void RemoveUnfinishedBackups(const QString& folder);

// ---- restore ----

struct BackupCheck {
    bool ok = false;
    QString why;  // the Chinese refusal when not ok
    int version = 0;
};

// Whether the file may replace the books at bookPath: a 松果簿 book, whole
// (SQLite's quick check of every page), of a version this program reads, and
// not the books themselves. Only SQLite reads the file, read-only.
BackupCheck CheckBackupFile(const QString& file, const QString& bookPath);

// The restored books as they are written beside the books, before they take their place.
QString RestoredBookName(const QString& bookPath);

// Copies a checked backup into RestoredBookName(bookPath) through SQLite.
// The books themselves are not touched.
CopyResult PrepareRestore(const QString& backup, const QString& bookPath, const CopyProgress& progress = {});

// Puts the prepared copy in the place of the books. The program's connection
// must be closed. The old books' log is folded back first (a connection of
// its own that turns the journal mode to delete), so that no write-ahead log
// or journal of the old books can be applied to the new ones; then one
// rename replaces the file. False, with the reason, when another program
// holds the books or the rename fails: the old books are then as they were.
bool PutRestoredBookInPlace(const QString& bookPath, QString* error);

// What a restore cut short left beside the books.
void RemoveRestoreLeftovers(const QString& bookPath);

// ---- the daily backup ----

// What the books are now, as far as a change since the last backup goes:
// the file (device, inode), its size and SQLite's change counter (bytes
// 24..27 of the header, read through the connection's own file handle).
// Read while the books are at rest (before the program writes). Empty (the
// books changed) while a write-ahead log with frames lies beside them.
QString BookFingerprint(const QSqlDatabase& db, const QString& bookPath);
// The same through a read-only connection of its own, for books nobody has open.
QString BookFingerprint(const QString& bookPath);

// What is kept of the daily backups in the backup folder (自动备份.ini).
struct DailyState {
    QDate day;          // the last day the daily backup was made or found unneeded
    QString unchanged;  // the books' fingerprint after the last clean close of books that the last backup
                        // holds; empty while the program runs and after a run that did not end cleanly
};
DailyState ReadDailyState(const QString& bookPath);
bool WriteDailyState(const QString& bookPath, const DailyState& state);

enum class DailyDecision {
    Off,         // Backup/Keep is 0
    DoneToday,   // already made (or found unneeded) today
    Unchanged,   // the books are what the last backup holds
    Due,
};
DailyDecision DecideDailyBackup(int keep, const QDate& today, const DailyState& state, const QString& fingerprint);

// The setting Backup/Keep: how many daily backups are kept; 0 turns them off.
int DailyBackupsKept();

struct DailyOutcome {
    DailyDecision decision = DailyDecision::Off;
    CopyResult copy;       // when Due: the copy's result
    QString file;          // when Due and done: the backup's path
    QStringList removed;   // older daily backups removed by the rotation
    QString heldAs;        // the fingerprint at open when a daily backup holds the books as they opened
};

// Every start, before anything is written: removes what a killed backup
// left; on the first start of a day decides, copies the books into the
// backup folder, keeps the newest `keep` daily backups and notes the day.
// Until NoteBookClosed the books then count as changed. fingerprint is
// BookFingerprint at open.
DailyOutcome RunDailyBackup(const QSqlDatabase& db, const QString& bookPath, int keep, const QDateTime& now,
                            const QString& fingerprint, const CopyProgress& progress = {});

// The daily backups in folder, oldest first (finished files only).
QStringList DailyBackups(const QString& folder);
// Removes all but the newest `keep` of them; returns the names removed.
QStringList RotateDailyBackups(const QString& folder, int keep);

// SQLite's data version of the connection ("pragma data_version"): another
// connection's commit moves it, and so does the connection's own switch into
// WAL mode, so it is taken once the books are open for work.
qint64 BooksDataVersion(const QSqlDatabase& db);
// Whether the connection changed any row since it opened, or saw another
// connection's commit since BooksDataVersion was dataVersionAtOpen.
bool BooksWrittenSinceOpen(const QSqlDatabase& db, qint64 dataVersionAtOpen);

// The books were closed cleanly: when nobody wrote them during the run and
// a daily backup held them as they opened (heldAtOpen, DailyOutcome::heldAs),
// they are unchanged under the fingerprint they have now; otherwise the
// next daily backup is due.
void NoteBookClosed(const QString& bookPath, const QString& heldAtOpen, bool written);
// The books were replaced (a restore): the next daily backup is due.
void ForgetUnchangedBook(const QString& bookPath);
