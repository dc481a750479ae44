#include "Accounts.h"

#include "core/Announcements.h"
#include "core/BulkJournalLoad.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "platform/Dataset.h"

namespace {

void run(const QString& sql, const QVariantMap& values)
{
    QSqlQuery q = PreparedQuery(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    RunQuery(q);
}

// At most one 基本户 per unit; at most one 现金 per currency and unit. The
// account being changed keeps its own class.
void classStep(const QString& unit, const Account& account, qint64 self)
{
    if (account.cls == QStringLiteral("基本户"))
        run(QStringLiteral("update 日记帐菜单 set 分类 = '银行' where 分类 = '基本户' and 单位名称 = :unit"
                           " and rowid <> :self"),
            {{QStringLiteral("unit"), unit}, {QStringLiteral("self"), self}});
    else if (account.cls == QStringLiteral("现金"))
        run(QStringLiteral("update 日记帐菜单 set 分类 = '银行' where 分类 = '现金' and 币种 = :currency"
                           " and 单位名称 = :unit and rowid <> :self"),
            {{QStringLiteral("currency"), account.currency}, {QStringLiteral("unit"), unit},
             {QStringLiteral("self"), self}});
}

QString text(const QString& t) { return t.isNull() ? QStringLiteral("") : t; }

QString nameOf(qint64 rowid)
{
    QSqlQuery q = RunQuery(QStringLiteral("select 科目名称 from 日记帐菜单 where rowid = ?"), {rowid});
    return q.next() ? q.value(0).toString() : QString();
}

const QString kAccountGone = QStringLiteral("另一位出纳刚刚更改或删除了这个帐户，这次没有保存。请按 F5 刷新！");

}  // namespace

bool AccountNameTaken(const QString& unit, const QString& name, qint64 exceptRowid)
{
    QSqlQuery q = RunQuery(QStringLiteral("select rowid, 科目名称 from 日记帐菜单 where 单位名称 = ?"), {unit});
    bool taken = false;
    while (!taken && q.next())
        taken = q.value(0).toLongLong() != exceptRowid
                && QString::compare(q.value(1).toString(), name, Qt::CaseInsensitive) == 0;
    return taken;
}

qint64 AccountRowid(const QString& unit, const QString& name)
{
    QSqlQuery q = RunQuery(QStringLiteral("select rowid from 日记帐菜单 where 单位名称 = ? and 科目名称 = ?"), {unit, name});
    return q.next() ? q.value(0).toLongLong() : -1;
}

qint64 AddAccount(const QString& unit, const Account& account)
{
    BooksWrite write({{QStringLiteral("日记帐菜单")}, unit, {text(account.name)}, {}, {}});
    classStep(unit, account, -1);
    run(QStringLiteral("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 备注, 分类)"
                       " values (:unit, :name, :currency, :remark, :cls)"),
        {{QStringLiteral("unit"), unit}, {QStringLiteral("name"), text(account.name)},
         {QStringLiteral("currency"), text(account.currency)}, {QStringLiteral("remark"), text(account.remark)},
         {QStringLiteral("cls"), account.cls}});
    const qint64 rowid = AccountRowid(unit, account.name);
    write.notice().rows << rowid;
    write.commit();
    return rowid;
}

// The account's rows move under the account's lock (a cashier's entry waits
// and then finds the name gone), and with the month totals counted once at
// the end rather than once per moved row.
void ChangeAccount(const QString& unit, qint64 rowid, const Account& account)
{
    QString oldName;
    RetriedOnDeadlock([&] {
        BooksWrite write({{QStringLiteral("日记帐菜单")}, unit, {}, {}, {rowid}});
        oldName = nameOf(rowid);
        if (oldName.isNull())
            throw DbError(QStringLiteral("科目已不存在"));
        LockAccounts(unit, {oldName, account.name});
        // Read again under the lock: another cashier may have renamed it while this one waited.
        if (nameOf(rowid) != oldName)
            throw DbError(kAccountGone);

        classStep(unit, account, rowid);
        run(QStringLiteral("update 日记帐菜单 set 单位名称 = :unit, 科目名称 = :name, 币种 = :currency,"
                           " 备注 = :remark, 分类 = :cls where rowid = :rowid"),
            {{QStringLiteral("unit"), unit}, {QStringLiteral("name"), text(account.name)},
             {QStringLiteral("currency"), text(account.currency)}, {QStringLiteral("remark"), text(account.remark)},
             {QStringLiteral("cls"), account.cls}, {QStringLiteral("rowid"), rowid}});
        if (account.name != oldName) {
            BulkJournalLoad rows(DataModule1->ADOC);
            for (const char* table : {"日记帐", "银行余额调节表", "银行对帐单", "对帐单格式"})
                run(QStringLiteral("update %1 set 科目名称 = :new where 单位名称 = :unit and 科目名称 = :old")
                        .arg(QString::fromUtf8(table)),
                    {{QStringLiteral("new"), account.name}, {QStringLiteral("unit"), unit}, {QStringLiteral("old"), oldName}});
            rows.finish();
            write.notice().tables << QStringLiteral("日记帐") << QStringLiteral("银行余额调节表")
                                  << QStringLiteral("银行对帐单") << QStringLiteral("对帐单格式");
        }
        write.notice().accounts = account.name != oldName ? QStringList{oldName, account.name} : QStringList{oldName};
        write.commit();
    });
}

void DeleteAccount(const QString& unit, const QString& name)
{
    RetriedOnDeadlock([&] {
        BooksWrite write({{QStringLiteral("日记帐菜单"), QStringLiteral("日记帐"), QStringLiteral("银行对帐单"),
                           QStringLiteral("对帐单格式")},
                          unit, {name}, {}, {}});
        LockAccounts(unit, {name});
        const QVariantMap key{{QStringLiteral("unit"), unit}, {QStringLiteral("name"), name}};
        run(QStringLiteral("delete from 日记帐菜单 where 单位名称 = :unit and 科目名称 = :name"), key);
        {
            BulkJournalLoad rows(DataModule1->ADOC);
            run(QStringLiteral("delete from 日记帐 where 单位名称 = :unit and 科目名称 = :name"), key);
            rows.finish();
        }
        // The bank's statement of the account goes with it: its lines point at the entries just deleted.
        run(QStringLiteral("delete from 银行对帐单 where 单位名称 = :unit and 科目名称 = :name"), key);
        run(QStringLiteral("delete from 对帐单格式 where 单位名称 = :unit and 科目名称 = :name"), key);
        write.commit();
    });
}
