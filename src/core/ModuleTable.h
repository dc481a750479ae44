#pragma once
// The program's modules in one table: every item of the main menu with its
// id, its place in the menu, the flag columns of 密码管理 that gate it and
// enable it, and the names its windows register under. The menu, the gate,
// the rights editor and the window registry all read this table; a module is
// known by its id, never by its caption or its place. What an item does (the
// window it makes, the dialog it shows) is handed in by the shell, which is
// the one layer that knows every module.

#include <QString>
#include <QStringList>
#include <QVector>

struct ModuleEntry {
    QString id;          // "journal": what the program calls the item
    QString menu;        // the menu it stands in ("操作")
    QString caption;     // the item's caption ("日记帐")
    QString objectName;  // the item's object name ("N8")
    bool separatorBefore = false;  // a line above the item
    // The flag columns of 密码管理: the gate asks the password first when
    // `password` is set for the operator, and the item is enabled when `use`
    // is. Both empty: the item follows no rights.
    QString password;
    QString use;
    QString window;  // the name its window registers under ("form10"); empty for a dialog
};

// The menu's items in order, menu by menu.
const QVector<ModuleEntry>& ModuleTable();
// The entry of that id; nullptr when there is none.
const ModuleEntry* ModuleById(const QString& id);

// The rights of 密码管理: one module for each pair of flag columns, in the
// order of the table, captioned as its first item; the items that share its
// columns (资金日报表 the journal's, 数据备份 and 数据恢复 密码管理's) follow it.
struct ModuleRights {
    QString caption;      // as the rights editor shows it ("结帐")
    QString password;     // ask the password before the module opens (read by the gate)
    QString use;          // the module's menu items are enabled for the operator
    QStringList windows;  // the module's windows (the list window first); none for a modal dialog
};
const QVector<ModuleRights>& Modules();

// The flag columns in the order of Modules(): each module's password flag, then its use flag.
QStringList FlagColumns();

// The module whose gate is that password flag column, or nullptr.
const ModuleRights* ModuleOfGate(const QString& gateColumn);
