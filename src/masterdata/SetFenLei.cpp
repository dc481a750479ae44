#include "SetFenLei.h"

#include "PrintFenLei.h"
#include "SetFenLeiDo.h"

CategoryList::CategoryList(QWidget* parent) : MasterList(CategoryMember(), parent) {}

void CategoryList::Print()
{
    CategoryListing listing;
    ShowListing(listing.report, rows());
}
