#include "SetJieShuan.h"

#include "PrintJieShuan.h"
#include "SetJieShuanDo.h"

MethodList::MethodList(QWidget* parent) : MasterList(MethodMember(), parent) {}

void MethodList::Print() { ShowListing(Form9->QuickRep1, rows()); }
