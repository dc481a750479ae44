#pragma once
// A statement of the program's own kept prepared on a server's connection,
// so that the next call with the same text runs it at once: a server then
// parses and plans it once, and each call costs one round trip (EXECUTE)
// instead of three (PREPARE, EXECUTE, DEALLOCATE). On a connection without
// reuse (a book file: SQLite prepares in-process, cheaply) each statement is
// prepared anew, as before.
//
// The statement is the holder's until it goes: a second holder of the same
// text meanwhile (a statement run inside the loop over its own rows) gets a
// statement of its own. Going, it is finished, so that no cursor stays open.

#include <QSqlQuery>
#include <QString>
#include <memory>

class ReusedStatement {
public:
    // Prepares sql on the connection, or takes the kept statement; the rows
    // are read once (ReadRowsOnce). prepared() tells whether it could.
    ReusedStatement(const QString& connection, const QString& sql);
    ~ReusedStatement();
    ReusedStatement(const ReusedStatement&) = delete;
    ReusedStatement& operator=(const ReusedStatement&) = delete;

    bool prepared() const { return m_prepared; }
    QSqlQuery& query() { return *m_query; }

private:
    QString m_connection;
    QString m_sql;
    // Shared with the connection's keeping, which may drop it meanwhile.
    std::shared_ptr<QSqlQuery> m_query;
    bool m_prepared = false;
    bool m_kept = false;  // the connection's kept statement, lent to this holder
};

// Keeps the statements of the connection for reuse from now on (a server's
// books). Call after it opened.
void ReuseStatements(const QString& connection);
// Drops the connection's kept statements, before it closes or after it
// broke, and stops keeping them until ReuseStatements is called again.
void ForgetStatements(const QString& connection);
