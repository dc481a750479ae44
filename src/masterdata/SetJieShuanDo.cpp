#include "SetJieShuanDo.h"

#include "SetJieShuan.h"

TForm8::TForm8(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form8"), MethodMember()) {}
