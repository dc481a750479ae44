#include "PrintFenLei.h"

#include "MasterList.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form6"));
    BuildListing(QuickRep1, QStringLiteral("凭证分类"), QStringLiteral("分类名称"));
}
