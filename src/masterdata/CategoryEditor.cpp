#include "CategoryEditor.h"

#include "core/DataModule.h"
#include "platform/EditX.h"

const MasterMember& CategoryMember()
{
    static const MasterMember member{
        "form4", "凭证分类", [] { return DataModule1->SetFenLei; }, {60, 200, 240}, "没有资料可以更改！",
        {{"编号", "编号", EditX::WholeNumber, 5}, {"分类名称", "分类名称", EditX::Text, 112}, {"备注", "备注", EditX::Text, 112}},
        {277, 201}, 96, 161, [](QWidget* parent) -> MasterEditor* { return new CategoryEditor(parent); }};
    return member;
}

CategoryEditor::CategoryEditor(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form5"), CategoryMember()) {}
