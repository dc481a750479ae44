#include "SetFenLeiDo.h"

#include "SetFenLei.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form5"), CategoryMember()) {}
