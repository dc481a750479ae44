#include "UnitEditor.h"

#include "Units.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Forms.h"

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

UnitEditor::UnitEditor(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form3"), UnitMember()) {}

bool UnitEditor::Refused()
{
    const QString name = Edits[1]->text();
    // A unit without a name would be a blank line in the sign-in's list.
    if (name.trimmed().isEmpty()) {
        refuse(QStringLiteral("单位名称不能为空，请重新输入！"));
        return true;
    }
    const qint64 self = rowId();
    if (!UnitNameTaken(name, self))
        return false;
    refuse(QStringLiteral("单位名称已存在，请重新输入！"));
    return true;
}

bool UnitEditor::AddFirstUnit()
{
    m_closeAfterAdd = true;
    openNew();
    m_closeAfterAdd = false;
    return !m_member.rows()->isEmpty();
}

// Books kept before there was any unit carry the one name the program then
// worked in, a name no list shows: the first unit takes them over, in the
// same transaction as its row. Books that carry several names are left as
// they are. A unit added while none is chosen is the one the work goes on in.
void UnitEditor::SaveNew(Dataset& rows)
{
    const QString name = Edits[1]->text();
    {
        BooksWrite write({{QStringLiteral("单位设置")}, QString(), {}, {}, {}});
        const std::optional<QString> kept = rows.isEmpty() ? OnlyUnitOfTheBooks() : std::nullopt;
        MasterEditor::SaveNew(rows);
        if (kept && *kept != name) {
            RenameUnitBooks(*kept, name);
            write.notice().tables << UnitBookTables();
        }
        write.commit();
    }
    if (St.UnitName.isEmpty())
        WorkInUnit(name);
}

// The unit row and every row that carries its name change together.
void UnitEditor::SaveChange()
{
    const QString oldName = loaded().value(QStringLiteral("单位名称")).toString();
    const QString newName = Edits[1]->text();
    {
        BooksWrite write({{QStringLiteral("单位设置")}, QString(), {}, {}, {}});
        MasterEditor::SaveChange();
        if (newName != oldName) {
            RenameUnitBooks(oldName, newName);
            write.notice().tables << UnitBookTables();
        }
        write.commit();
    }
    // Whoever works in this unit goes on in it under its new name.
    if (newName != oldName && oldName == St.UnitName)
        WorkInUnit(newName);
}

void WorkInUnit(const QString& name)
{
    St.UnitName = name;
    Announce().unitSwitched();
}
