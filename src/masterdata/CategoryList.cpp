#include "CategoryList.h"

#include "CategoryListing.h"
#include "CategoryEditor.h"

CategoryList::CategoryList(QWidget* parent) : MasterList(CategoryMember(), parent) {}

void CategoryList::Print()
{
    CategoryListing listing;
    ShowListing(listing.report, rows());
}
