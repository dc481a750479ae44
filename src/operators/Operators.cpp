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
    QVector<QVector<QPointer<QAction>>> items;  // per module; null where nothing is behind the item
    std::function<void()> showOperator;
};

Frame& frame()
{
    static Frame f;
    return f;
}

}  // namespace

const QVector<ModuleRights>& Modules()
{
    static const QVector<ModuleRights> modules = {
        {QStringLiteral("单位资料密码"), QStringLiteral("单位资料使用"), {QStringLiteral("form2")}},
        {QStringLiteral("凭证分类密码"), QStringLiteral("凭证分类使用"), {QStringLiteral("form4")}},
        {QStringLiteral("结算方式密码"), QStringLiteral("结算方式使用"), {QStringLiteral("form7")}},
        {QStringLiteral("操作日期密码"), QStringLiteral("操作日期使用"), {}},
        {QStringLiteral("密码管理密码"), QStringLiteral("密码管理使用"), {QStringLiteral("form22")}},
        // The journal and the daily funds report of its books.
        {QStringLiteral("日记帐密码"), QStringLiteral("日记帐使用"), {QStringLiteral("form10"), QStringLiteral("DailyFunds")}},
        {QStringLiteral("结算密码"), QStringLiteral("结算使用"), {}},
        {QStringLiteral("支票管理密码"), QStringLiteral("支票管理使用"), {QStringLiteral("form26")}},
    };
    return modules;
}

QStringList FlagColumns()
{
    QStringList columns;
    for (const ModuleRights& m : Modules())
        columns << m.password << m.use;
    return columns;
}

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

const ModuleRights* ModuleOfGate(const QString& gateColumn)
{
    for (const ModuleRights& m : Modules())
        if (m.password == gateColumn)
            return &m;
    return nullptr;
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

void SetOperatorFrame(QWidget* window, const QList<QList<QAction*>>& items, std::function<void()> showOperator)
{
    Frame& f = frame();
    f.window = window;
    f.items.clear();
    for (const QList<QAction*>& module : items) {
        QVector<QPointer<QAction>> actions;
        for (QAction* a : module)
            actions << (a && a->isEnabled() ? a : nullptr);
        f.items << actions;
    }
    f.showOperator = std::move(showOperator);
}

void FollowUseFlags(const QString& op)
{
    Frame& f = frame();
    if (!f.window)
        return;
    Dataset& passwords = *DataModule1->SetPassword;
    for (int i = 0; i < f.items.size() && i < Modules().size(); ++i) {
        const bool use = passwords.lookup({QStringLiteral("操作员")}, {op}, Modules()[i].use).toBool();
        for (const QPointer<QAction>& a : f.items[i])
            if (a)
                a->setEnabled(use);
    }
}

void EnableEveryModule()
{
    Frame& f = frame();
    if (!f.window)
        return;
    for (const QVector<QPointer<QAction>>& module : f.items)
        for (const QPointer<QAction>& a : module)
            if (a)
                a->setEnabled(true);
}

void ShowOperatorInFrame()
{
    Frame& f = frame();
    if (f.window && f.showOperator)
        f.showOperator();
}
