#include "Units.h"

#include "core/BulkJournalLoad.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "core/SqlDialect.h"
#include "platform/Dataset.h"

#include <QStringList>

namespace {
// The tables that carry a unit's name in 单位名称 (the bank statements' two since version 5).
const char* const kBookTables[] = {"日记帐菜单", "日记帐", "银行余额调节表", "支票管理", "银行对帐单", "对帐单格式"};

}  // namespace

QStringList UnitBookTables()
{
    QStringList tables;
    for (const char* table : kBookTables)
        tables << QString::fromUtf8(table);
    return tables;
}

namespace {
QVariant scalar(const QString& sql, const QVariantList& values)
{
    Dataset q(QStringLiteral("UnitQuery"));
    q.setConnectionName(DataModule1->ADOC);
    q.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        q.setParam(QStringLiteral("p%1").arg(i), values[i]);
    q.open();
    return q.isEmpty() ? QVariant() : q.value(0);
}
}  // namespace

QString FirstUnit()
{
    const Dataset& units = *DataModule1->SetDanWei;
    const QString name = units.isEmpty() ? QString() : units.valueAt(0, units.fieldIndex(QStringLiteral("单位名称"))).toString();
    return name.isNull() ? QStringLiteral("") : name;  // bound as text, never as NULL
}

std::optional<QString> OnlyUnitOfTheBooks()
{
    QStringList names;
    for (const char* table : kBookTables)
        names << QStringLiteral("select 单位名称 from %1 where 单位名称 is not null").arg(QString::fromUtf8(table));
    Dataset q(QStringLiteral("UnitQuery"));
    q.setConnectionName(DataModule1->ADOC);
    q.setSql(names.join(QStringLiteral(" union ")));
    q.open();
    if (q.recordCount() != 1)
        return std::nullopt;
    return q.value(0).toString();
}

bool UnitNameTaken(const QString& name, qint64 except)
{
    return scalar(QStringLiteral("select count(*) from 单位设置 where 单位名称 = :p0 and rowid <> :p1"), {name, except})
               .toInt() > 0;
}

bool UnitHasBooks(const QString& name)
{
    for (const char* table : kBookTables) {
        const QString sql = QStringLiteral("select count(*) from (select 1 from %1 where 单位名称 = :p0 limit 1) as t")
                                .arg(QString::fromUtf8(table));
        if (scalar(sql, {name}).toInt() > 0)
            return true;
    }
    return false;
}

// Every account of the unit is held first, as a cashier's write holds its
// own; the journal rows move with the month totals counted once at the end.
void RenameUnitBooks(const QString& oldName, const QString& newName)
{
    if (BooksOnServer()) {
        QSqlQuery q = RunQuery(QStringLiteral("select 科目名称 from 日记帐菜单 where 单位名称 = ?"
                                              " union select 科目名称 from 日记帐月计 where 单位名称 = ?"),
                               {oldName, oldName});
        QStringList accounts;
        while (q.next())
            accounts << q.value(0).toString();
        q.finish();
        LockAccounts(oldName, accounts);
    }
    BulkJournalLoad rows(DataModule1->ADOC);
    for (const char* table : kBookTables)
        RunQuery(QStringLiteral("update %1 set 单位名称 = ? where 单位名称 = ?").arg(QString::fromUtf8(table)), {newName, oldName});
    rows.finish();
}
