#pragma once
#include <QString>
#include <QStringList>

class QSqlDatabase;

// The statements of an SQL script: split at semicolons, a trigger's body
// kept whole, "--" comment lines dropped.
QStringList SqlStatements(const QString& script);

// Runs a script's statements on an open database, stopping at the first that
// fails (false, with the reason and the statement in *error).
bool RunSqlScript(QSqlDatabase& db, const QString& script, QString* error = nullptr);

// The upgrade scripts beside a schema (upgrades/1.sql, 2.sql, ... in the
// schema's folder), in order.
QStringList UpgradeScripts(const QString& schemaPath);

// Creates a database file from the schema script and the upgrades beside it,
// in one transaction; false (with the reason in *error) when the file exists
// already or a statement fails, and then no file is left. The program itself
// never creates tables: the build and the tests do, through this.
bool CreateDatabase(const QString& path, const QString& schemaPath, QString* error = nullptr);
