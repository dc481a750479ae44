#include "core/Queries.h"

#include "core/DataModule.h"
#include "platform/Dataset.h"
#include "platform/ReusedStatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QSqlQuery PreparedQuery(const QString& sql)
{
    EnsureConnection(DataModule1->ADOC);
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC, false));
    ReadRowsOnce(q);
    if (!q.prepare(sql))
        ThrowQueryError(q);
    return q;
}

void RunQuery(QSqlQuery& query)
{
    if (!query.exec())
        ThrowQueryError(query);
}

QSqlQuery RunQuery(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = PreparedQuery(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    RunQuery(q);
    return q;
}

QVariant ScalarOf(const QString& query, const QVariantMap& values)
{
    EnsureConnection(DataModule1->ADOC);
    ReusedStatement statement(DataModule1->ADOC, query);
    QSqlQuery& q = statement.query();
    if (!statement.prepared())
        ThrowQueryError(q);
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        q.bindValue(u':' + v.key(), v.value());
    RunQuery(q);
    return q.next() ? CellOf(q, 0) : QVariant();
}

std::optional<QVariantMap> RowOf(const QString& table, qint64 rowid)
{
    QSqlQuery q = RunQuery(QStringLiteral("select * from %1 where rowid = ?").arg(table), {rowid});
    if (!q.next())
        return std::nullopt;
    QVariantMap row;
    const QSqlRecord columns = q.record();
    for (int i = 0; i < columns.count(); ++i)
        row.insert(columns.fieldName(i), CellOf(q, i));
    return row;
}

int NextNumber(const QString& maxQuery, const QVariantMap& values)
{
    return ScalarOf(maxQuery, values).toInt() + 1;
}
