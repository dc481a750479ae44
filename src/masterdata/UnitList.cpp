#include "UnitList.h"

#include "UnitEditor.h"
#include "Units.h"
#include "core/DataModule.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"

UnitList::UnitList(QWidget* parent) : MasterList(UnitMember(), parent) {}

bool UnitList::DeletionRefused()
{
    if (!UnitHasBooks(rows()->value(QStringLiteral("单位名称")).toString()))
        return false;
    Beep();
    MessageBox(QStringLiteral("该单位已有帐务资料，不能删除！"), windowTitle(), MB_ICONEXCLAMATION);
    return true;
}

void UnitList::Print()
{
    if (PrintCover)
        PrintCover();
}
