#include "ModuleTable.h"

#include <algorithm>

namespace {
ModuleEntry entry(const char* id, const char* menu, const char* caption, const char* objectName, const char* rights = "",
                  const char* window = "", bool separatorBefore = false)
{
    const QString stem = QString::fromUtf8(rights);
    return {QString::fromLatin1(id),
            QString::fromUtf8(menu),
            QString::fromUtf8(caption),
            QString::fromLatin1(objectName),
            separatorBefore,
            stem.isEmpty() ? QString() : stem + QStringLiteral("密码"),
            stem.isEmpty() ? QString() : stem + QStringLiteral("使用"),
            QString::fromLatin1(window)};
}
const bool kLineAbove = true;
}  // namespace

// The rights are named by the stem of their two columns in 密码管理
// ("日记帐" for 日记帐密码 and 日记帐使用).
const QVector<ModuleEntry>& ModuleTable()
{
    static const QVector<ModuleEntry> table = {
        entry("units", "设置", "单位资料", "N4", "单位资料", "form2"),
        entry("categories", "设置", "凭证分类", "N5", "凭证分类", "form4"),
        entry("methods", "设置", "结算方式", "N6", "结算方式", "form7"),
        entry("operationDate", "设置", "操作日期", "N11", "操作日期"),
        entry("operators", "设置", "密码管理", "N13", "密码管理", "form22", kLineAbove),
        entry("password", "设置", "密码", "N12"),
        entry("signIn", "设置", "注销", "N14"),
        // The whole books, every unit's: whoever may manage the operators may copy and replace them.
        entry("backup", "设置", "数据备份", "backupItem", "密码管理", "", kLineAbove),
        entry("restore", "设置", "数据恢复", "restoreItem", "密码管理"),
        entry("quit", "设置", "退出", "N9", "", "", kLineAbove),
        entry("journal", "操作", "日记帐", "N8", "日记帐", "form10"),
        // The daily funds report of the journal's books.
        entry("dailyFunds", "操作", "资金日报表", "DailyFundsItem", "日记帐", "DailyFunds"),
        entry("monthClosing", "操作", "结帐", "N10", "结算"),
        entry("cheques", "操作", "支票管理", "N16", "支票管理", "form26"),
        entry("about", "关于", "系统", "N17"),
        entry("author", "关于", "石头人", "N18"),
        entry("help", "关于", "帮助", "N19"),
    };
    return table;
}

const ModuleEntry* ModuleById(const QString& id)
{
    for (const ModuleEntry& e : ModuleTable())
        if (e.id == id)
            return &e;
    return nullptr;
}

const QVector<ModuleRights>& Modules()
{
    static const QVector<ModuleRights> modules = [] {
        QVector<ModuleRights> rights;
        for (const ModuleEntry& e : ModuleTable()) {
            if (e.use.isEmpty())
                continue;
            auto same = std::find_if(rights.begin(), rights.end(), [&](const ModuleRights& m) { return m.use == e.use; });
            if (same == rights.end()) {
                rights.push_back({e.caption, e.password, e.use, {}});
                same = rights.end() - 1;
            }
            if (!e.window.isEmpty())
                same->windows << e.window;
        }
        return rights;
    }();
    return modules;
}

QStringList FlagColumns()
{
    QStringList columns;
    for (const ModuleRights& m : Modules())
        columns << m.password << m.use;
    return columns;
}

const ModuleRights* ModuleOfGate(const QString& gateColumn)
{
    for (const ModuleRights& m : Modules())
        if (m.password == gateColumn)
            return &m;
    return nullptr;
}
