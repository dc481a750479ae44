#pragma once
// The operators of 密码管理 and their rights over the modules of the module
// table (core/ModuleTable.h), the rules every write keeps, and how the
// operators' windows reach the main window, which sits above them.

#include "core/ModuleTable.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QWidget;

// A name of nothing but blanks is no name.
bool OperatorNameEmpty(const QString& name);
// Whether another row (not the rowid `except`; -1 for none) has exactly this
// name, as the sign-in matches names: a second one could never sign in.
bool OperatorNameTaken(const QString& name, qint64 except);

// Whether 密码管理 still holds someone who may open it once a write is done:
// the row `without` (a rowid; -1 for none) taken out and, when `with` has a
// value, one row put in that may open it when *with is true. A table left
// empty counts as kept: it is a program without operators.
bool LeavesAManager(qint64 without, std::optional<bool> with);

// Without operators there is nobody to sign in or to change a password:
// beeps, tells that there are none yet and how to add one (flags 48, titled
// `caption`) and answers true. With operators it answers false.
bool RefuseWithoutOperators(const QString& caption);

// Whether the operator has a row in 密码管理.
bool OperatorListed(const QString& op);

// Closes the open module windows that `op` may not keep open: those of
// modules he may not use and, with `gated`, those whose gate would ask him
// first (windows opened under another operator). In a table with operators,
// someone without a row may keep none. The windows go once control is back
// in the event loop.
void CloseWindowsBeyondRights(const QString& op, bool gated);

// 密码管理 changed: the rights of the operator signed in (St.Operator) hold
// at once, as after a sign-in. The menu follows his use flags and the
// windows he may no longer use close. Without operators every module opens;
// someone without a row in a table with rows keeps the items, whose gate
// asks for a sign-in first, and no window.
void FollowCurrentRights();

// The main window hands in its menu items by the id of their entry in the
// module table (those of entries with a use flag follow it), and how it
// shows St.Operator and St.UnitName in its status bar. An item disabled when
// handed in has nothing behind it yet and stays disabled. Nothing happens any
// more once the frame is gone.
void SetOperatorFrame(QWidget* frame, const QHash<QString, QAction*>& items, std::function<void()> showOperator);
// Enables or disables the frame's items by the operator's use flags.
void FollowUseFlags(const QString& op);
// Enables every item: a program without operators opens every module.
void EnableEveryModule();
// Shows St.Operator and St.UnitName in the frame's status bar.
void ShowOperatorInFrame();
