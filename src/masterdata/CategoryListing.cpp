#include "CategoryListing.h"

#include "MasterList.h"


CategoryListing::CategoryListing(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form6"));
    BuildListing(report, QStringLiteral("凭证分类"), QStringLiteral("分类名称"));
}
