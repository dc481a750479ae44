#include "PrintJieShuan.h"

#include "MasterList.h"

TForm9* Form9 = nullptr;

TForm9::TForm9(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form9"));
    BuildListing(QuickRep1, QStringLiteral("结算方式"), QStringLiteral("结算名称"));
}
