#pragma once
// The unit list "单位设置": the units whose books the program keeps. A unit
// whose name its books still carry is not deleted; its 打印 prints the
// account book cover of the selected unit.

#include "MasterList.h"

class CoverDialog;

class UnitList : public MasterList {
    Q_OBJECT
public:
    explicit UnitList(QWidget* parent = nullptr);

protected:
    bool DeletionRefused() override;
    void Print() override;

private:
    CoverDialog* m_cover;
};
using TForm2 = UnitList;  // the form number it is known by
