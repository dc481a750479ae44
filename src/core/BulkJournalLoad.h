#pragma once
// Writing many journal rows in one go (an import, a copy of a book, the
// benchmarks' books) without the month totals' work on every row.
//
// Normally the triggers of 日记帐 keep 日记帐月计 right after each row. While
// the totals are suspended, the triggers only note which months were written
// (日记帐月计_待算); the refill then counts those months again from their rows,
// once each, and resumes the triggers. Both happen inside the loader's
// transaction, and the mark that suspends them is a row of the book
// (日记帐月计_暂停) written in that same transaction: a load that fails, is
// rolled back or is cut short by a kill leaves the book as it was, with its
// triggers in force and its totals right. Only the loader's own connection
// ever sees the totals suspended.
//
// What the refill counts: every month that a row was added to, deleted from
// or changed in (old and new place) while suspended, and nothing else; a
// month left without rows loses its totals row.

#include "platform/Dataset.h"

#include <QString>
#include <memory>

class QSqlDatabase;

// Suspends the per-row work of the month totals, inside the transaction that
// the caller holds on `db` (SQLite). Throws DbError when no transaction is
// open: a suspension committed on its own would leave the totals aside for
// good. Suspending twice is the same as once.
void SuspendMonthTotals(QSqlDatabase& db);

// Counts again every month written since the suspension and resumes the
// triggers, in the caller's transaction. Throws DbError when a statement
// fails; the caller's rollback then undoes the whole load.
void RefillMonthTotals(QSqlDatabase& db);

// Whether the month totals are suspended on `db` now.
bool MonthTotalsSuspended(QSqlDatabase& db);

// The two in one scope on a connection of the program: rows written while it
// lives go in without the per-row work; finish() refills the totals and keeps
// the rows. Destroyed unfinished (an exception on the way), it takes back
// everything written under it. Inside a Transaction it is part of that
// transaction; on its own it is a transaction of its own. Finish or destroy
// it before the enclosing transaction commits.
class BulkJournalLoad {
public:
    explicit BulkJournalLoad(const QString& connection);
    ~BulkJournalLoad();
    void finish();
    BulkJournalLoad(const BulkJournalLoad&) = delete;
    BulkJournalLoad& operator=(const BulkJournalLoad&) = delete;

private:
    QString m_connection;
    std::unique_ptr<Transaction> m_transaction;
    bool m_done = false;
};
