#include "JournalSearch.h"

#include "core/SqlDialect.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

SearchStatement SearchStatementFor(const SearchCriteria& c)
{
    SearchStatement s;
    QString sql = QStringLiteral("select 年, 月, 日, 凭证编号, 摘要, coalesce(借方, 0) as 借方, coalesce(贷方, 0) as 贷方,"
                                 " 科目名称, 操作员 from 日记帐 where 单位名称 = :unit");
    s.params.insert(QStringLiteral("unit"), c.unit);
    if (c.category) {
        sql += QStringLiteral(" and 凭证分类 = :category");
        s.params.insert(QStringLiteral("category"), *c.category);
    }
    if (c.method) {
        sql += QStringLiteral(" and 结算方式 = :method");
        s.params.insert(QStringLiteral("method"), *c.method);
    }
    if (c.voucher) {
        sql += QStringLiteral(" and 凭证编号 = :voucher");
        s.params.insert(QStringLiteral("voucher"), *c.voucher);
    }
    // An amount is found by the cents the report prints for it, which
    // ToCents gives: the stored values between the two bounds, and only those.
    // Those values count as these cents or one either side in SQLite's own
    // rounding, by which the amount's index (ix_日记帐_借方, _贷方) is kept:
    // the search seeks there to them and to the span.
    auto amount = [&](const QString& column, const QString& key, const std::optional<qint64>& cents) {
        if (!cents)
            return;
        const CentsRange range = AmountsOfCents(*cents);
        sql += QStringLiteral(" and coalesce(%1, 0) between :%2First and :%2Last"
                              " and %3 in (:%2Below, :%2Cents, :%2Above)")
                   .arg(column, key, CentsOf(column));
        s.params.insert(key + QStringLiteral("First"), range.first);
        s.params.insert(key + QStringLiteral("Last"), range.last);
        s.params.insert(key + QStringLiteral("Below"), *cents - 1);
        s.params.insert(key + QStringLiteral("Cents"), *cents);
        s.params.insert(key + QStringLiteral("Above"), *cents + 1);
    };
    amount(QStringLiteral("借方"), QStringLiteral("debit"), c.debitCents);
    amount(QStringLiteral("贷方"), QStringLiteral("credit"), c.creditCents);
    // "科目名称 || ''" sorts as 科目名称 does but keeps the planner from reading
    // the unit's rows in the order of the balances' index to save the sort:
    // the search reads the rows that its criteria seek, then sorts those.
    sql += QStringLiteral(" and 日期 between :from and :to order by 科目名称 || '', 日期, 凭证编号 nulls first, rowid");
    s.params.insert(QStringLiteral("from"), c.from.toString(QStringLiteral("yyyy-MM-dd")));
    s.params.insert(QStringLiteral("to"), c.to.toString(QStringLiteral("yyyy-MM-dd")));
    s.sql = sql;
    return s;
}

const char* const kSearchResult = "查找结果";

namespace {

void run(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        ThrowQueryError(q);
}

// The result table where the engine keeps a session's temporary tables.
QString resultTable()
{
    return (BooksOnServer() ? QStringLiteral("pg_temp.") : QStringLiteral("temp.")) + QString::fromUtf8(kSearchResult);
}
}  // namespace

int FillSearchResult(const QString& connection, const SearchCriteria& criteria)
{
    EnsureConnection(connection);
    QSqlQuery q(QSqlDatabase::database(connection, false));
    DropSearchResult(connection);
    // The columns of the search's statement. In a book file the amounts keep
    // what it gives them; the server's columns need a type. Inserted in the
    // statement's order, the rows are numbered 1, 2, 3 … in print order: by
    // SQLite's rowid, or by the server's key column.
    const bool server = BooksOnServer();
    run(q, QStringLiteral("create temp table %1 (年 integer, 月 integer, 日 integer, 凭证编号 integer, 摘要 text,"
                          " 借方 %2, 贷方 %2, 科目名称 text, 操作员 text%3)")
               .arg(QString::fromUtf8(kSearchResult), server ? QStringLiteral("numeric(15,2)") : QString(),
                    server ? QStringLiteral(", rowid bigint generated always as identity") : QString()));
    const SearchStatement s = SearchStatementFor(criteria);
    if (!q.prepare(QStringLiteral("insert into %1 (年, 月, 日, 凭证编号, 摘要, 借方, 贷方, 科目名称, 操作员) ").arg(resultTable())
                   + s.sql))
        ThrowQueryError(q);
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        ThrowQueryError(q);
    return q.numRowsAffected();
}

void DropSearchResult(const QString& connection)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    run(q, QStringLiteral("drop table if exists %1").arg(resultTable()));
}
