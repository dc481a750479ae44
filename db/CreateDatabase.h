#pragma once
#include <QString>

// Creates a database file from the schema script; false (with the reason in
// *error) when the file exists already or a statement fails. The program
// itself never creates tables: the build and the tests do, through this.
bool CreateDatabase(const QString& path, const QString& schemaPath, QString* error = nullptr);
