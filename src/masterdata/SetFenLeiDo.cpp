#include "SetFenLeiDo.h"

#include "SetFenLei.h"

TForm5::TForm5(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form5"), CategoryMember()) {}
