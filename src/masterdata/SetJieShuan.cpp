#include "SetJieShuan.h"

#include "PrintJieShuan.h"
#include "SetJieShuanDo.h"

MethodList::MethodList(QWidget* parent) : MasterList(MethodMember(), parent) {}

void MethodList::Print()
{
    MethodListing listing;
    ShowListing(listing.report, rows());
}
