#include "BulkJournalLoad.h"

#include "BookFile.h"
#include "platform/Dataset.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>
#include <sqlite3.h>

namespace {

void exec(QSqlQuery& q)
{
    if (!q.exec())
        ThrowQueryError(q);
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        ThrowQueryError(q);
}

// Whether a transaction is open on the connection: SQLite's own answer, so
// that a savepoint counts as well as a BEGIN; a server's from the program's
// own transactions.
bool inTransaction(QSqlDatabase& db)
{
    sqlite3* connection = SqliteHandle(db);
    if (!connection)
        return TransactionOpen(db.connectionName());
    return sqlite3_get_autocommit(connection) == 0;
}

struct Month {
    QVariant unit, account, year, month;
};

}  // namespace

void SuspendMonthTotals(QSqlDatabase& db)
{
    if (!inTransaction(db))
        throw DbError(QStringLiteral("批量写入日记帐须在事务之内"));
    exec(db, QStringLiteral("insert into 日记帐月计_暂停 (暂停) values (1) on conflict do nothing"));
}

bool MonthTotalsSuspended(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select exists (select 1 from 日记帐月计_暂停)")) || !q.next())
        ThrowQueryError(q);
    return q.value(0).toBool();
}

void RefillMonthTotals(QSqlDatabase& db)
{
    // Month by month, each through the same statements as the triggers use,
    // which seek the month's rows in ix_日记帐_月: the refill reads the rows
    // of the months written and no others.
    QVector<Month> months;
    {
        QSqlQuery q(db);
        ReadRowsOnce(q);
        if (!q.exec(QStringLiteral("select 单位名称, 科目名称, 年, 月 from 日记帐月计_待算")))
            ThrowQueryError(q);
        while (q.next())
            months.push_back({q.value(0), q.value(1), q.value(2), q.value(3)});
    }
    QSqlQuery clear(db), count(db);
    if (!clear.prepare(QStringLiteral("delete from 日记帐月计 where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ?")))
        ThrowQueryError(clear);
    if (!count.prepare(QStringLiteral(
            "insert into 日记帐月计 select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分)"
            " from 日记帐月计_行 where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ?"
            " group by 单位名称, 科目名称, 年, 月")))
        ThrowQueryError(count);
    for (const Month& m : months) {
        for (QSqlQuery* q : {&clear, &count}) {
            q->bindValue(0, m.unit);
            q->bindValue(1, m.account);
            q->bindValue(2, m.year);
            q->bindValue(3, m.month);
            exec(*q);
        }
    }
    exec(db, QStringLiteral("delete from 日记帐月计_待算"));
    exec(db, QStringLiteral("delete from 日记帐月计_暂停"));
}

BulkJournalLoad::BulkJournalLoad(const QString& connection)
    : m_connection(connection), m_transaction(std::make_unique<Transaction>(connection))
{
    // A refusal here leaves through the transaction's rollback.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    SuspendMonthTotals(db);
}

void BulkJournalLoad::finish()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    RefillMonthTotals(db);
    m_transaction->commit();
    m_done = true;
}

BulkJournalLoad::~BulkJournalLoad()
{
    if (m_done)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    m_transaction.reset();
    // A commit of the caller's made too early takes the savepoint, the rows
    // and the suspension with it: count their months now rather than leave
    // the book's totals aside.
    try {
        if (!inTransaction(db) && MonthTotalsSuspended(db)) {
            Transaction t(m_connection);
            RefillMonthTotals(db);
            t.commit();
        }
    } catch (const DbError&) {
        // Nothing more can be done here; the next load's refill counts those months.
    }
}
