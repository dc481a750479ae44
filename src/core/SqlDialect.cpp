#include "core/SqlDialect.h"

#include "core/DataModule.h"
#include "core/ServerBook.h"

#include <QSqlDatabase>

bool BooksOnServer()
{
    return DataModule1 && IsServerBook(QSqlDatabase::database(DataModule1->ADOC, false));
}

QString CentsOf(const QString& column)
{
    return QStringLiteral("cast(round(coalesce(%1, 0) * 100) as %2)")
        .arg(column, BooksOnServer() ? QStringLiteral("bigint") : QStringLiteral("integer"));
}

QString ThroughIndex(const QString& index)
{
    return BooksOnServer() ? QString() : QStringLiteral(" indexed by ") + index;
}
