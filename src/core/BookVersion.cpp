#include "BookVersion.h"

#include "CreateDatabase.h"
#include "core/BookFile.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The upgrade scripts live in the library, which a static link would otherwise drop.
static void initUpgradeScripts()
{
    Q_INIT_RESOURCE(upgrades);
}

namespace {

// Whether a copy made aside earlier is a whole book of that version: a book
// of that version whose every page SQLite reads. (CheckBook alone tells a
// file that is no database at all; the page check only reports damage.)
bool wholeCopy(const QString& file, int version)
{
    const BookCheck check = CheckBook(file);
    return check.state == BookState::Ok && check.version == version
           && CheckWholeBook(file, QStringLiteral("UpgradeCopyCheck")).isEmpty();
}

// songguobu.db.v<version>.bak, or .bak2, .bak3 ... beside an earlier whole
// copy. A broken copy under one of these names (a copy cut short by an older
// program) gives its name up.
QString backupName(const QString& path, int version)
{
    const QString base = QStringLiteral("%1.v%2.bak").arg(path).arg(version);
    QString name = base;
    for (int n = 2; QFile::exists(name); ++n) {
        if (!wholeCopy(name, version) && QFile::remove(name)) {
            QFile::remove(name + QStringLiteral("-journal"));
            break;
        }
        name = base + QString::number(n);
    }
    return name;
}

// The copy is written under a temporary name and renamed only when whole,
// so that a copy cut short never passes for one.
QString temporaryName(const QString& backup) { return backup + QStringLiteral(".tmp"); }

// What an upgrade cut short by a kill left beside the books.
void removeLeftovers(const QString& path)
{
    const QFileInfo book(path);
    QDir folder = book.absoluteDir();
    const QStringList left = folder.entryList({book.fileName() + QStringLiteral(".v*.bak*.tmp"),
                                               book.fileName() + QStringLiteral(".v*.bak*.tmp-journal")},
                                              QDir::Files);
    for (const QString& file : left)
        folder.remove(file);
}

}  // namespace

int BookVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("pragma user_version")) && q.next() ? q.value(0).toInt() : -1;
}

bool UpgradeBook(QSqlDatabase& db, const QString& path, QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const int from = BookVersion(db);
    if (from < 0)
        return failed(db.lastError().text());
    if (from >= kBookVersion)
        return true;
    initUpgradeScripts();

    // A consistent copy, whatever the journal mode, taken before anything changes.
    removeLeftovers(path);
    const QString backup = backupName(path, from);
    const QString partial = temporaryName(backup);
    // The copy is as private as the books (vacuum into fills an empty file).
    CreateEmptyFileLike(partial, path);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("vacuum into ?"));
    q.addBindValue(partial);
    if (!q.exec()) {
        const QString why = q.lastError().text();
        QFile::remove(partial);
        return failed(why);
    }
    if (!QFile::rename(partial, backup)) {
        QFile::remove(partial);
        return failed(QStringLiteral("不能把升级前的备份“%1”改名为“%2”。").arg(partial, backup));
    }

    if (!db.transaction())
        return failed(db.lastError().text());
    for (int v = from + 1; v <= kBookVersion; ++v) {
        QFile file(QStringLiteral(":/db/upgrades/%1.sql").arg(v));
        QString why;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            why = QStringLiteral("程序缺少升级到版本 %1 的脚本。").arg(v);
        else if (RunSqlScript(db, QString::fromUtf8(file.readAll()), &why))
            continue;
        db.rollback();
        return failed(why);
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        db.rollback();
        return failed(why);
    }
    return true;
}
