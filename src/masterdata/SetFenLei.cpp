#include "SetFenLei.h"

#include "PrintFenLei.h"
#include "SetFenLeiDo.h"

CategoryList::CategoryList(QWidget* parent) : MasterList(CategoryMember(), parent) {}

void CategoryList::Print() { ShowListing(Form6->QuickRep1, rows()); }
