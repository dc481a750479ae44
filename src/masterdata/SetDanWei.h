#pragma once
// The unit list "单位设置": the units whose books the program keeps. A unit
// whose name its books still carry is not deleted; its 打印 prints the
// account book cover of the selected unit.

#include "MasterList.h"

#include <optional>

class UnitList : public MasterList {
    Q_OBJECT
public:
    explicit UnitList(QWidget* parent = nullptr);

protected:
    bool DeletionRefused() override;
    void Print() override;
};
using TForm2 = UnitList;  // the form number it is known by

const MasterMember& UnitMember();

// The first unit of the list, in its order, or the empty text when there is none.
QString FirstUnit();
// The unit name that every row of the books carries (accounts, journal rows,
// reconciliation items, cheques), when they all carry the same one; nothing
// when the books are empty or carry several names.
std::optional<QString> OnlyUnitOfTheBooks();
// Whether a unit other than the row `except` (a rowid; -1 for none) has this name.
bool UnitNameTaken(const QString& name, qint64 except);
// Whether accounts, journal rows, cheques or reconciliation items carry the unit's name.
bool UnitHasBooks(const QString& name);
// Gives the unit's books the new name: accounts, journal rows, reconciliation
// items and cheques. Runs inside the caller's transaction.
void RenameUnitBooks(const QString& oldName, const QString& newName);
