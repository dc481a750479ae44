#include "Operators.h"

#include "core/Queries.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/Forms.h"
#include "platform/MsgBox.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace {

struct Frame {
    QPointer<QWidget> window;
    // The items that follow a use flag, with that flag's column; null where nothing is behind the item.
    QVector<QPair<QString, QPointer<QAction>>> items;
    std::function<void()> showOperator;
};

Frame& frame()
{
    static Frame f;
    return f;
}

}  // namespace

bool OperatorNameEmpty(const QString& name) { return name.trimmed().isEmpty(); }

bool OperatorNameTaken(const QString& name, qint64 except)
{
    QSqlQuery q = RunQuery(QStringLiteral("select count(*) from 密码管理 where 操作员 = ? and rowid <> ?"), {name, except});
    return q.next() && q.value(0).toInt() > 0;
}

bool LeavesAManager(qint64 without, std::optional<bool> with)
{
    QSqlQuery q = RunQuery(QStringLiteral("select rowid, 操作员, 密码管理使用 from 密码管理 where rowid <> ?"), {without});
    int rows = 0;
    int managers = 0;
    while (q.next()) {
        ++rows;
        managers += !OperatorNameEmpty(q.value(1).toString()) && q.value(2).toBool();
    }
    if (with) {
        ++rows;
        managers += *with;
    }
    return rows == 0 || managers > 0;
}

bool RefuseWithoutOperators(const QString& caption)
{
    if (!DataModule1->SetPassword->isEmpty())
        return false;
    Beep();
    MessageBox(QStringLiteral("还没有操作员！要设操作员，请在“设置”菜单的“密码管理”中按“新增”。"), caption, MB_ICONEXCLAMATION);
    return true;
}

bool OperatorListed(const QString& op)
{
    return DataModule1->SetPassword->lookup({QStringLiteral("操作员")}, {op}, QStringLiteral("操作员")).isValid();
}

void CloseWindowsBeyondRights(const QString& op, bool gated)
{
    Dataset& passwords = *DataModule1->SetPassword;
    if (passwords.isEmpty())
        return;
    const bool listed = OperatorListed(op);
    for (const ModuleRights& m : Modules()) {
        const QStringList key{QStringLiteral("操作员")};
        const bool keep = listed && passwords.lookup(key, {op}, m.use).toBool()
                          && !(gated && passwords.lookup(key, {op}, m.password).toBool());
        if (keep)
            continue;
        for (const QString& name : m.windows) {
            QWidget* w = FindForm(name);
            if (!w)
                continue;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                sub->close();
            else
                w->close();
        }
    }
}

void FollowCurrentRights()
{
    if (DataModule1->SetPassword->isEmpty()) {
        EnableEveryModule();
        return;
    }
    if (OperatorListed(St.Operator))
        FollowUseFlags(St.Operator);
    else
        EnableEveryModule();
    CloseWindowsBeyondRights(St.Operator, false);
}

void SetOperatorFrame(QWidget* window, const QHash<QString, QAction*>& items, std::function<void()> showOperator)
{
    Frame& f = frame();
    f.window = window;
    f.items.clear();
    for (const ModuleEntry& e : ModuleTable()) {
        QAction* a = items.value(e.id);
        if (!e.use.isEmpty() && a)
            f.items.append({e.use, a->isEnabled() ? a : nullptr});
    }
    f.showOperator = std::move(showOperator);
}

void FollowUseFlags(const QString& op)
{
    Frame& f = frame();
    if (!f.window)
        return;
    Dataset& passwords = *DataModule1->SetPassword;
    for (const auto& [use, a] : std::as_const(f.items))
        if (a)
            a->setEnabled(passwords.lookup({QStringLiteral("操作员")}, {op}, use).toBool());
}

void EnableEveryModule()
{
    Frame& f = frame();
    if (!f.window)
        return;
    for (const auto& item : std::as_const(f.items))
        if (item.second)
            item.second->setEnabled(true);
}

void ShowOperatorInFrame()
{
    Frame& f = frame();
    if (f.window && f.showOperator)
        f.showOperator();
}
