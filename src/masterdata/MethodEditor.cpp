#include "MethodEditor.h"

#include "core/DataModule.h"
#include "platform/EditX.h"

const MasterMember& MethodMember()
{
    static const MasterMember member{
        "form7", "结算方式", [] { return DataModule1->SetJieShuan; }, {60, 200, 240}, "没有资料可以更改！",
        {{"编号", "编号", EditX::WholeNumber, 5}, {"分类名称", "结算名称", EditX::Text, 112}, {"备注", "备注", EditX::Text, 112}},
        {277, 201}, 96, 161, [](QWidget* parent) -> MasterEditor* { return new MethodEditor(parent); }};
    return member;
}

MethodEditor::MethodEditor(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form8"), MethodMember()) {}
