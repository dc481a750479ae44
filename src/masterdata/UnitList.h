#pragma once
// The unit list "单位设置": the units whose books the program keeps. A unit
// whose name its books still carry is not deleted; its 打印 prints the
// account book cover of the selected unit.

#include "MasterList.h"

#include <functional>

class UnitList : public MasterList {
    Q_OBJECT
public:
    explicit UnitList(QWidget* parent = nullptr);

    // Shows the cover dialog for the selected unit; the program sets it
    // where it puts its dialogs together (the dialog keeps its start date
    // from one opening to the next).
    static inline std::function<void()> PrintCover;

protected:
    bool DeletionRefused() override;
    void Print() override;
};
