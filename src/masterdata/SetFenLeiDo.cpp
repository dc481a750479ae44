#include "SetFenLeiDo.h"

#include "SetFenLei.h"

CategoryEditor::CategoryEditor(QWidget* parent) : MasterEditor(parent, QStringLiteral("Form5"), CategoryMember()) {}
