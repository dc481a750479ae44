#include "SetDanWei.h"

#include "SetDanWeiDo.h"
#include "SetDanWeiPrint.h"
#include "core/Data_base.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"

namespace {
// The tables that carry a unit's name in 单位名称.
const char* const kBookTables[] = {"日记帐菜单", "日记帐", "银行余额调节表", "支票管理"};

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

const MasterMember& UnitMember()
{
    static const MasterMember member{
        "form2", "单位设置", [] { return DataModule1->SetDanWei; }, {120, 160, 200, 110, 160, 160, 160},
        "没有资料可能更改！",
        {{"纳税编号", "纳税编号", EditX::Text, 16},
         {"单位名称", "单位名称", EditX::Text, 112},
         {"地址", "地址", EditX::Text, 112},
         {"电话", "电话", EditX::Text, 112},
         {"基本帐户行", "基本帐户行", EditX::Text, 112},
         {"帐号", "帐号", EditX::Text, 112},
         {"备注", "备注", EditX::Text, 112}},
        {492, 316}, 120, 353, [](QWidget* parent) -> MasterEditor* { return new UnitEditor(parent); }};
    return member;
}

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
        const QString sql = QStringLiteral("select count(*) from (select 1 from %1 where 单位名称 = :p0 limit 1)")
                                .arg(QString::fromUtf8(table));
        if (scalar(sql, {name}).toInt() > 0)
            return true;
    }
    return false;
}

void RenameUnitBooks(const QString& oldName, const QString& newName)
{
    Dataset& update = *DataModule1->SqlUpdate;
    for (const char* table : kBookTables) {
        update.setSql(QStringLiteral("update %1 set 单位名称 = :new where 单位名称 = :old").arg(QString::fromUtf8(table)));
        update.setParam(QStringLiteral("new"), newName);
        update.setParam(QStringLiteral("old"), oldName);
        update.execSql();
    }
}

UnitList::UnitList(QWidget* parent) : MasterList(UnitMember(), parent) {}

bool UnitList::DeletionRefused()
{
    if (!UnitHasBooks(rows()->value(QStringLiteral("单位名称")).toString()))
        return false;
    Beep();
    MessageBox(QStringLiteral("该单位已有帐务资料，不能删除！"), windowTitle(), MB_ICONEXCLAMATION);
    return true;
}

void UnitList::Print() { Form31->Show(); }
