#include "MethodList.h"

#include "MethodListing.h"
#include "MethodEditor.h"

MethodList::MethodList(QWidget* parent) : MasterList(MethodMember(), parent) {}

void MethodList::Print()
{
    MethodListing listing;
    ShowListing(listing.report, rows());
}
