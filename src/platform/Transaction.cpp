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
    m_outer = depths().value(m_connection) == 0;
    if (m_outer && IsSqliteConnection(m_connection)) {
        // As a writer from the start: a transaction that began by reading
        // cannot take the write lock once another program has committed
        // meanwhile, and is refused at once; asked for first, the lock is
        // waited for as long as the busy timeout allows.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("begin immediate"))) {
            // Inside a transaction begun without this class (the upgrade, a
            // bulk load): a savepoint of it, as a nested unit.
            if (!q.lastError().databaseText().contains(QLatin1String("within a transaction"))
                || !q.exec(QStringLiteral("savepoint ") + m_name))
                throw DbError(DatabaseWords(q.lastError()));
            m_outer = false;
        }
    } else if (m_outer) {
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
    if (m_outer && IsSqliteConnection(m_connection)) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("rollback"));
        return;
    }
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
    if (m_outer && IsSqliteConnection(m_connection)) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("commit"))) {
            // Still open (the lock not had): taken back whole, as the server's is.
            const QString why = DatabaseWords(q.lastError());
            q.exec(QStringLiteral("rollback"));
            --depths()[m_connection];
            m_done = true;
            throw DbError(why);
        }
    } else if (m_outer) {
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
