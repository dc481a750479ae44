#pragma once
// Small queries that several modules make of the books, each on its own
// statement, so that no rule borrows a window's dataset.

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// A statement of the program's own on the books, prepared for its values to
// be bound. Its rows are read once, front to back.
QSqlQuery PreparedQuery(const QString& sql);
// Runs a prepared statement; a failure throws DbError with the database's words.
void RunQuery(QSqlQuery& query);
// Prepares the statement, binds values in their order and runs it.
QSqlQuery RunQuery(const QString& sql, const QVariantList& values);

// The stored row `rowid` of one of the books' tables (a name of the
// program's own), each column by its name, or nothing when there is none:
// how an editor reads the row it is given.
std::optional<QVariantMap> RowOf(const QString& table, qint64 rowid);

// The first column of the first row that the query selects, or a null
// value when it selects none. Every value in it is bound from values.
QVariant ScalarOf(const QString& query, const QVariantMap& values);

// The number after the largest value that maxQuery selects (its first
// column; "select max(编号) from … where …"), or 1 when there is none. The
// query text is the program's own; every value in it is bound from values.
int NextNumber(const QString& maxQuery, const QVariantMap& values);
