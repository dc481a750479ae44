#pragma once
// What every statement on a connection of the books needs, whichever engine
// holds them: rows read once, cells read alike, and a server's connection
// opened again when it broke.

#include <QString>
#include <QVariant>
#include <functional>

class QSqlQuery;

// Reads the query's rows once, front to back, without keeping them (SQLite
// steps through them). A server's driver would then stream them and run no
// other statement on the connection until the last row is read, so there the
// query takes its rows whole, as a statement run inside the loop needs.
void ReadRowsOnce(QSqlQuery& query);

// The query's value in the column: a NULL is an empty value on both
// engines (a server's driver gives it the column's type, so that it would
// read as 0).
QVariant CellOf(const QSqlQuery& query, int column);

// A connection to a server that broke (the server restarted, the network
// went) is opened again before the next statement that needs it, outside
// any transaction, by the restorer that the books set; the restorer throws
// DbError when the server does not answer yet. Inside a transaction a broken
// connection is refused: what the transaction wrote is gone with it.
using ConnectionRestorer = std::function<void(const QString& connection)>;
void SetConnectionRestorer(ConnectionRestorer restorer);
// Before a statement on the connection: restores it when it broke.
void EnsureConnection(const QString& connection);

// SQLite (and the drivers taken for it) keeps rows in the order they were
// added and begins a transaction at its first savepoint; a server does neither.
bool IsSqliteConnection(const QString& connection);
