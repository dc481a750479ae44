#include "Transaction.h"

#include "Connection.h"
#include "DbError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Open transactions per connection: a server takes a savepoint only inside
// a transaction, which the outermost one begins (SQLite's first savepoint
// begins one itself).
QHash<QString, int>& depths()
{
    static QHash<QString, int> open;
    return open;
}
}  // namespace

bool TransactionOpen(const QString& connection) { return depths().value(connection) > 0; }

Transaction::Transaction(const QString& connection) : m_connection(connection)
{
    static int counter = 0;
    m_name = QStringLiteral("sgb_%1").arg(++counter);
    EnsureConnection(m_connection);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    m_outer = !IsSqliteConnection(m_connection) && depths().value(m_connection) == 0;
    if (m_outer) {
        if (!db.transaction())
            throw DbError(DatabaseWords(db.lastError()));
    } else {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("savepoint ") + m_name))
            throw DbError(DatabaseWords(q.lastError()));
    }
    ++depths()[m_connection];
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --depths()[m_connection];
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_outer) {
        db.rollback();
        return;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("rollback to ") + m_name);
    q.exec(QStringLiteral("release ") + m_name);
}

void Transaction::commit()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_outer) {
        if (!db.commit()) {
            const QString why = DatabaseWords(db.lastError());
            db.rollback();
            --depths()[m_connection];
            m_done = true;
            throw DbError(why);
        }
    } else {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("release ") + m_name))
            throw DbError(DatabaseWords(q.lastError()));
    }
    --depths()[m_connection];
    m_done = true;
}
