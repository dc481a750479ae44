#pragma once
// The unit editor: 纳税编号, 单位名称, 地址, 电话, 基本帐户行, 帐号, 备注.
// A name another unit has is refused; a rename carries the unit's books
// along with it. The first unit of books without any becomes the unit the
// program works in.

#include "MasterList.h"

class UnitEditor : public MasterEditor {
    Q_OBJECT
public:
    explicit UnitEditor(QWidget* parent = nullptr);

    // Asks for the first unit of books without units: the editor in add mode,
    // closing once the unit is saved. True when the list then holds a unit.
    bool AddFirstUnit();

protected:
    bool Refused() override;
    void SaveNew(Dataset& rows) override;
    void SaveChange() override;
};

// The unit list's texts, columns and fields, with this editor.
const MasterMember& UnitMember();

// The program works in the unit `name` from now on: the status bar and the
// open journal and cheque register show it.
void WorkInUnit(const QString& name);
