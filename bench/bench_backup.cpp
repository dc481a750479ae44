// Backup and restore of a book (backup/BookBackup) beside `cp` of the file
// and `sqlite3 .backup`: wall time and peak memory, each in a process of its
// own under /usr/bin/time, the best of several rounds.
//
//   bench_backup <folder of a make_book book> [--rounds N]
//
// It works in <folder>/bench-backup/ on a copy of the book, which it removes
// at the end. The program's backup is BackUpBook on the data module's
// connection, the way 数据备份 and the daily backup call it; the restore is
// what 数据恢复 does after its questions: the backup's check (SQLite's
// quick check of every page), the backup of the books as they are, the copy of the
// backup beside the books, and the replacement with the books opened again.
// The times of the parts are taken inside the process; the peak memory is the
// process's. The file system's cache is warm: every reader finds the book there.

#include "backup/BookBackup.h"
#include "core/DataModule.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "bench_backup: %s\n", qPrintable(why));
    std::exit(1);
}

void openBooks(const QString& folder)
{
    SetProgramFolder(folder);
    SetMessageBoxHandler([](const QString& text, const QString&, int) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
        return int(IDYES);
    });
    if (!TDataModule1::Create())
        die(QStringLiteral("the books in %1 do not open").arg(folder));
}

// The child that backs up: prints "copy <seconds>".
int childBackup(const QString& folder, const QString& target)
{
    openBooks(folder);
    QElapsedTimer clock;
    clock.start();
    const CopyResult copy = BackUpBook(QSqlDatabase::database(DataModule1->ADOC), target);
    if (!copy.ok)
        die(copy.error);
    std::printf("copy %.3f\n", clock.nsecsElapsed() / 1e9);
    delete DataModule1;
    return 0;
}

// The child that restores: prints the seconds of each part.
int childRestore(const QString& folder, const QString& backup)
{
    openBooks(folder);
    const QString path = DataModule1->BookPath;
    QElapsedTimer clock, all;
    all.start();
    clock.start();
    const BackupCheck check = CheckBackupFile(backup, path);
    if (!check.ok)
        die(check.why);
    std::printf("check %.3f\n", clock.nsecsElapsed() / 1e9);
    clock.restart();
    QDir().mkpath(BackupFolder(path));
    const CopyResult before = BackUpBook(QSqlDatabase::database(DataModule1->ADOC),
                                         FreeBackupName(BackupFolder(path), kBeforeRestorePrefix, QDateTime::currentDateTime()));
    if (!before.ok)
        die(before.error);
    std::printf("before %.3f\n", clock.nsecsElapsed() / 1e9);
    clock.restart();
    const CopyResult prepared = PrepareRestore(backup, path);
    if (!prepared.ok)
        die(prepared.error);
    std::printf("prepare %.3f\n", clock.nsecsElapsed() / 1e9);
    clock.restart();
    delete DataModule1;
    QString why;
    if (!PutRestoredBookInPlace(path, &why))
        die(why);
    if (!TDataModule1::Create())
        die(QStringLiteral("the restored books do not open"));
    std::printf("replace %.3f\n", clock.nsecsElapsed() / 1e9);
    std::printf("restore %.3f\n", all.nsecsElapsed() / 1e9);
    delete DataModule1;
    return 0;
}

struct Run {
    double wall = 0;  // seconds, the whole process
    long peakKb = 0;
    std::map<QString, double> parts;  // what the child printed
};

// Runs a command under /usr/bin/time.
Run measure(const QString& program, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-f"), QStringLiteral("@time %e %M"), program} + arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        die(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    Run run;
    for (const QByteArray& line : p.readAllStandardError().split('\n')) {
        if (line.startsWith("@time ")) {
            const QList<QByteArray> f = line.split(' ');
            run.wall = f.value(1).toDouble();
            run.peakKb = f.value(2).toLong();
        }
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2)
            run.parts[QString::fromLatin1(f[0])] = f[1].toDouble();
    }
    return run;
}

void removeFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child-backup") == 0) {
        QApplication app(argc, argv);
        return childBackup(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--child-restore") == 0) {
        QApplication app(argc, argv);
        return childRestore(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 3;
    if (const qsizetype i = args.indexOf(QStringLiteral("--rounds")); i >= 0 && i + 1 < args.size()) {
        rounds = std::max(1, args[i + 1].toInt());
        args.remove(i, 2);
    }
    if (args.size() != 1)
        die(QStringLiteral("usage: bench_backup <folder of a make_book book> [--rounds N]"));
    const QString folder = QDir(args[0]).absolutePath() + u'/';
    const QString book = folder + QStringLiteral("songguobu.db");
    if (!QFileInfo::exists(book))
        die(QStringLiteral("no book at ") + book);
    const QString scratch = folder + QStringLiteral("bench-backup/");
    QDir(scratch).removeRecursively();
    const QString work = scratch + QStringLiteral("work/");
    QDir().mkpath(work);
    // The book at rest is one file; the copies below work on a copy of it.
    if (QFileInfo::exists(book + QStringLiteral("-wal")))
        die(QStringLiteral("the book has a write-ahead log: open and close it with the program first"));
    if (!QFile::copy(book, work + QStringLiteral("songguobu.db")))
        die(QStringLiteral("cannot copy the book"));
    const QString workBook = work + QStringLiteral("songguobu.db");
    const QString self = QCoreApplication::applicationFilePath();

    std::map<QString, Run> best;
    auto keep = [&best](const QString& what, const Run& run) {
        auto it = best.find(what);
        if (it == best.end()) {
            best[what] = run;
            return;
        }
        it->second.peakKb = std::max(it->second.peakKb, run.peakKb);
        if (run.wall < it->second.wall) {
            const long peak = it->second.peakKb;
            it->second = run;
            it->second.peakKb = peak;
        }
        for (const auto& [part, seconds] : run.parts)
            it->second.parts[part] = std::min(it->second.parts.count(part) ? it->second.parts[part] : seconds, seconds);
    };
    const QString copyOut = scratch + QStringLiteral("out.db");
    const QString restoreFrom = scratch + QStringLiteral("restore-from.db");
    for (int round = 0; round < rounds; ++round) {
        removeFile(copyOut);
        keep(QStringLiteral("cp"), measure(QStringLiteral("cp"), {workBook, copyOut}));
        removeFile(copyOut);
        keep(QStringLiteral("sqlite3 .backup"),
             measure(QStringLiteral("sqlite3"), {workBook, QStringLiteral(".backup '%1'").arg(copyOut)}));
        removeFile(copyOut);
        keep(QStringLiteral("backup"), measure(self, {QStringLiteral("--child-backup"), work, copyOut}));
        removeFile(restoreFrom);
        if (!QFile::rename(copyOut, restoreFrom))
            die(QStringLiteral("cannot keep the backup for the restore"));
        keep(QStringLiteral("restore"), measure(self, {QStringLiteral("--child-restore"), work, restoreFrom}));
        QDir(BackupFolder(workBook)).removeRecursively();
    }

    QTextStream out(stdout);
    out << "book " << book << ": " << QFileInfo(book).size() / (1024 * 1024) << " MB; best of " << rounds
        << " rounds (wall seconds), peak memory of the process\n";
    auto line = [&out](const QString& what, double seconds, long kb) {
        out << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(10) << Qt::right << QString::number(seconds, 'f', 3)
            << qSetFieldWidth(12) << (kb > 0 ? QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB") : QString())
            << qSetFieldWidth(0) << '\n';
    };
    line(QStringLiteral("cp of the file (process)"), best["cp"].wall, best["cp"].peakKb);
    line(QStringLiteral("sqlite3 .backup (process)"), best["sqlite3 .backup"].wall, best["sqlite3 .backup"].peakKb);
    line(QStringLiteral("backup: BackUpBook"), best["backup"].parts["copy"], best["backup"].peakKb);
    line(QStringLiteral("backup (process, opening the books too)"), best["backup"].wall, 0);
    Run& r = best["restore"];
    line(QStringLiteral("restore: the backup's check (quick_check)"), r.parts["check"], 0);
    line(QStringLiteral("restore: backup of the books as they are"), r.parts["before"], 0);
    line(QStringLiteral("restore: copy of the backup beside the books"), r.parts["prepare"], 0);
    line(QStringLiteral("restore: replace, open again"), r.parts["replace"], 0);
    line(QStringLiteral("restore: all of it"), r.parts["restore"], r.peakKb);
    line(QStringLiteral("restore without the backup before it"), r.parts["restore"] - r.parts["before"], 0);
    const double sqliteBackup = best["sqlite3 .backup"].wall;
    if (sqliteBackup > 0)
        out << "backup / sqlite3 .backup: " << QString::number(best["backup"].parts["copy"] / sqliteBackup, 'f', 2) << "\n";
    QDir(scratch).removeRecursively();
    return 0;
}
