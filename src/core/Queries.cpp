#include "core/Queries.h"

#include "core/Data_base.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

QVariant ScalarOf(const QString& query, const QVariantMap& values)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC, false));
    if (!q.prepare(query))
        ThrowQueryError(q);
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        q.bindValue(u':' + v.key(), v.value());
    if (!q.exec())
        ThrowQueryError(q);
    return q.next() ? q.value(0) : QVariant();
}

int NextNumber(const QString& maxQuery, const QVariantMap& values)
{
    return ScalarOf(maxQuery, values).toInt() + 1;
}
