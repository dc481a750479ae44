#include "CreateDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>

namespace {
QString readText(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly | QIODevice::Text);
    return *ok ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

QStringList SqlStatements(const QString& script)
{
    static const QRegularExpression triggerStart(R"(^\s*create\s+(temp\s+|temporary\s+)?trigger\b)",
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression triggerEnd(R"(\bend\s*$)", QRegularExpression::CaseInsensitiveOption);
    QString text;
    for (const QString& line : script.split('\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            text += line + '\n';
    QStringList statements;
    QString pending;
    for (const QString& piece : text.split(';')) {
        pending += piece;
        // A trigger's body holds semicolons of its own: it ends at "end".
        if (pending.contains(triggerStart) && !pending.trimmed().contains(triggerEnd)) {
            pending += ';';
            continue;
        }
        if (!pending.trimmed().isEmpty())
            statements << pending.trimmed();
        pending.clear();
    }
    return statements;
}

namespace {
// SQLite has no "add column if not exists": a column an upgrade adds is
// skipped where the table has it, so that an upgrade run again changes
// nothing, as its "if not exists" objects do.
bool columnPresent(QSqlDatabase& db, const QString& statement)
{
    static const QRegularExpression addColumn(R"(^alter\s+table\s+(\S+)\s+add\s+column\s+(\S+))",
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = addColumn.match(statement);
    if (!m.hasMatch())
        return false;
    QSqlQuery info(db);
    info.prepare(QStringLiteral("select count(*) from pragma_table_info(?) where name = ?"));
    info.addBindValue(m.captured(1));
    info.addBindValue(m.captured(2));
    return info.exec() && info.next() && info.value(0).toInt() > 0;
}
}  // namespace

bool RunSqlScript(QSqlDatabase& db, const QString& script, QString* error)
{
    QSqlQuery q(db);
    for (const QString& statement : SqlStatements(script)) {
        if (columnPresent(db, statement))
            continue;
        if (!q.exec(statement)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral(": ") + statement;
            return false;
        }
    }
    return true;
}

QStringList UpgradeScripts(const QString& schemaPath)
{
    const QDir dir(QFileInfo(schemaPath).absolutePath() + QStringLiteral("/upgrades"));
    QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
    });
    QStringList paths;
    for (const QString& n : names)
        paths << dir.filePath(n);
    return paths;
}

bool CreateDatabase(const QString& path, const QString& schemaPath, QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFile::exists(path))
        return failed(QStringLiteral("%1 exists already").arg(path));
    QStringList scripts;
    for (const QString& file : QStringList{schemaPath} + UpgradeScripts(schemaPath)) {
        bool ok = false;
        scripts << readText(file, &ok);
        if (!ok)
            return failed(QStringLiteral("cannot read %1").arg(file));
    }

    const QString conn = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open())
            return failed(db.lastError().text());
        db.transaction();
        QString why;
        for (const QString& script : scripts)
            if (!(ok = RunSqlScript(db, script, &why)))
                break;
        if (ok)
            db.commit();
        else
            db.rollback();
        db.close();
        if (!ok)
            failed(why);
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok)
        QFile::remove(path);
    return ok;
}
