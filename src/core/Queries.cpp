#include "core/Queries.h"

#include "core/Data_base.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

int NextNumber(const QString& maxQuery, const QVariantMap& values)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC, false));
    if (!q.prepare(maxQuery))
        throw DbError(q.lastError().text());
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        q.bindValue(u':' + v.key(), v.value());
    if (!q.exec() || !q.next())
        throw DbError(q.lastError().text());
    return q.value(0).toInt() + 1;
}
