#include "Connection.h"

#include "DbError.h"
#include "ReusedStatement.h"
#include "Transaction.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

bool IsSqliteConnection(const QString& connection)
{
    return QSqlDatabase::database(connection, false).driverName() != QLatin1String("QPSQL");
}

void ReadRowsOnce(QSqlQuery& query)
{
    query.setForwardOnly(query.driver() == nullptr || query.driver()->dbmsType() != QSqlDriver::PostgreSQL);
}

QVariant CellOf(const QSqlQuery& query, int column)
{
    const QVariant value = query.value(column);
    return value.isNull() ? QVariant() : value;
}

namespace {
ConnectionRestorer& restorer()
{
    static ConnectionRestorer restore;
    return restore;
}
}  // namespace

void SetConnectionRestorer(ConnectionRestorer restore) { restorer() = std::move(restore); }

void EnsureConnection(const QString& connection)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    // Only a server's connection breaks on its own; a file's stays open.
    if (db.isOpen() || db.driverName() != QLatin1String("QPSQL"))
        return;
    if (TransactionOpen(connection) || !restorer())
        throw DbError(QStringLiteral("no connection to the server"));
    // The statements kept prepared went with the session.
    ForgetStatements(connection);
    restorer()(connection);
}
