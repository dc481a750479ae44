#include "BookVersion.h"

#include "CreateDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

// The upgrade scripts live in the library, which a static link would otherwise drop.
static void initUpgradeScripts()
{
    Q_INIT_RESOURCE(upgrades);
}

namespace {
QString backupName(const QString& path, int version)
{
    const QString base = QStringLiteral("%1.v%2.bak").arg(path).arg(version);
    QString name = base;
    for (int n = 2; QFile::exists(name); ++n)
        name = base + QString::number(n);
    return name;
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
    QSqlQuery q(db);
    q.prepare(QStringLiteral("vacuum into ?"));
    q.addBindValue(backupName(path, from));
    if (!q.exec())
        return failed(q.lastError().text());

    if (!db.transaction())
        return failed(db.lastError().text());
    for (int v = from + 1; v <= kBookVersion; ++v) {
        QFile file(QStringLiteral(":/db/upgrades/%1.sql").arg(v));
        QString why;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            why = QStringLiteral("missing upgrade %1").arg(v);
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
