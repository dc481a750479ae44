#pragma once
// A unit of writes that must hold together. Nested units use savepoints.
// Destroyed without commit(), it rolls everything back.

#include <QString>

// Whether a Transaction is open on the connection.
bool TransactionOpen(const QString& connection);

class Transaction {
public:
    explicit Transaction(const QString& connection);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    QString m_connection;
    QString m_name;
    bool m_outer = false;  // began the server's transaction
    bool m_done = false;
};
