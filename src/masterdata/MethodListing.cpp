#include "MethodListing.h"

#include "MasterList.h"


MethodListing::MethodListing(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form9"));
    BuildListing(report, QStringLiteral("结算方式"), QStringLiteral("结算名称"));
}
