#include "SetJieShuanDo.h"

#include "SetJieShuan.h"

MethodEditor::MethodEditor(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form8"), MethodMember()) {}
