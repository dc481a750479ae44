#include "ReusedStatement.h"

#include "Connection.h"
#include "Transaction.h"

#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <memory>

namespace {

// More texts than the program has statements: a text built with values in
// it (which the program never makes) could not fill the server's memory.
const int kMostKept = 400;

struct Kept {
    std::shared_ptr<QSqlQuery> query;
    bool lent = false;
};

// The statements kept for one connection, with the session they were
// prepared in: a statement lives as long as its session.
struct Pool {
    QPointer<QSqlDriver> driver;
    const void* session = nullptr;
    QHash<QString, Kept> statements;
};

QHash<QString, Pool>& pools()
{
    static QHash<QString, Pool> all;
    return all;
}

// The driver's own handle of the session (libpq's connection, SQLite's database).
const void* sessionOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    return h.isValid() && h.constData() ? *static_cast<const void* const*>(h.constData()) : nullptr;
}

// The connection's pool when its statements can be lent now: it reuses
// them, it is open, and on the session they were prepared in.
Pool* poolOf(const QString& connection, const QSqlDatabase& db)
{
    auto it = pools().find(connection);
    if (it == pools().end() || !db.isOpen())
        return nullptr;
    if (it->driver != db.driver() || it->session != sessionOf(db)) {
        // Another session: its statements are gone with the old one. Their
        // deallocation goes to the new one and fails there, which inside a
        // transaction would end it: drop them only outside one.
        if (TransactionOpen(connection))
            return nullptr;
        it->statements.clear();
        it->driver = db.driver();
        it->session = sessionOf(db);
    }
    return &*it;
}

}  // namespace

ReusedStatement::ReusedStatement(const QString& connection, const QString& sql)
    : m_connection(connection), m_sql(sql)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    Pool* pool = poolOf(connection, db);
    if (pool) {
        auto kept = pool->statements.find(sql);
        if (kept != pool->statements.end()) {
            if (!kept->lent) {
                kept->lent = true;
                m_query = kept->query;
                m_prepared = m_kept = true;
                return;
            }
            pool = nullptr;  // in use: this holder's own, not kept
        }
    }
    m_query = std::make_shared<QSqlQuery>(db);
    ReadRowsOnce(*m_query);
    m_prepared = m_query->prepare(sql);
    if (pool && m_prepared && pool->statements.size() < kMostKept) {
        pool->statements.insert(sql, Kept{m_query, true});
        m_kept = true;
    }
}

ReusedStatement::~ReusedStatement()
{
    m_query->finish();
    if (!m_kept)
        return;
    auto pool = pools().find(m_connection);
    if (pool == pools().end())
        return;
    auto kept = pool->statements.find(m_sql);
    if (kept != pool->statements.end() && kept->query == m_query)
        kept->lent = false;
}

void ReuseStatements(const QString& connection)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    Pool& pool = pools()[connection];
    pool.statements.clear();
    pool.driver = db.driver();
    pool.session = sessionOf(db);
}

void ForgetStatements(const QString& connection) { pools().remove(connection); }
