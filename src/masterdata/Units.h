#pragma once
// The units' rules: the first unit, the one name every row of the books may
// carry from before there were units, names that are taken, units that have
// books, and a rename that carries the books along.

#include <QString>
#include <QStringList>
#include <optional>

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
// The tables whose rows carry a unit's name (what a rename rewrites).
QStringList UnitBookTables();
void RenameUnitBooks(const QString& oldName, const QString& newName);
