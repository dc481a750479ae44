#include "CreateDatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

bool CreateDatabase(const QString& path, const QString& schemaPath, QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFile::exists(path))
        return failed(QStringLiteral("%1 exists already").arg(path));
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly | QIODevice::Text))
        return failed(QStringLiteral("cannot read %1").arg(schemaPath));
    QString script;
    for (const QString& line : QString::fromUtf8(schema.readAll()).split('\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            script += line + '\n';

    const QString conn = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open())
            return failed(db.lastError().text());
        db.transaction();
        QSqlQuery q(db);
        for (const QString& statement : script.split(';')) {
            if (statement.trimmed().isEmpty())
                continue;
            if (!q.exec(statement)) {
                ok = failed(q.lastError().text() + QStringLiteral(": ") + statement.trimmed());
                break;
            }
        }
        if (ok)
            db.commit();
        else
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok)
        QFile::remove(path);
    return ok;
}
