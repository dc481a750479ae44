#include "core/JournalLocks.h"

#include "core/DataModule.h"
#include "core/Queries.h"
#include "core/SqlDialect.h"
#include "platform/Dataset.h"

#include <QCryptographicHash>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
constexpr int kNumberingLock = 0x53474231;  // "SGB1"
constexpr int kAccountLock = 0x53474232;    // "SGB2"

// The account's key: the same in every process, whatever it runs on.
qint32 accountKey(const QString& unit, const QString& account)
{
    const QByteArray digest = QCryptographicHash::hash((unit + QChar(0x1f) + account).toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint32>(digest.constData());
}

// Every locker takes its keys in ascending order; two names that share a key
// are one lock.
void lockAccountKeys(QList<qint32> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (qint32 key : keys)
        RunQuery(QStringLiteral("select pg_advisory_xact_lock(%1, cast(? as integer))").arg(kAccountLock), {key});
}

bool waitedInCircle(const DbError& e)
{
    return e.text().contains(QStringLiteral("deadlock detected"), Qt::CaseInsensitive)
           || e.text().contains(QStringLiteral("死锁"));
}
}  // namespace

void LockAccounts(const QString& unit, const QStringList& accounts)
{
    if (!BooksOnServer())
        return;
    QList<qint32> keys;
    for (const QString& account : accounts)
        keys << accountKey(unit, account);
    lockAccountKeys(keys);
}

void RetriedOnDeadlock(const std::function<void()>& write)
{
    if (!BooksOnServer() || TransactionOpen(DataModule1->ADOC)) {
        write();
        return;
    }
    try {
        write();
        return;
    } catch (const DbError& e) {
        if (!waitedInCircle(e))
            throw;
    }
    try {
        write();
    } catch (const DbError& e) {
        if (!waitedInCircle(e))
            throw;
        throw DbError(QStringLiteral("另一位出纳同时在改动这些帐户，这次没有保存。请再试一次。"));
    }
}

void LockJournalMonths(const QString& unit, const QStringList& accounts, int year, int month)
{
    if (!BooksOnServer() || accounts.isEmpty())
        return;
    LockAccounts(unit, accounts);
    const QString marks = QStringList(accounts.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    QVariantList values{unit};
    for (const QString& account : accounts)
        values << account;
    values << year << year << month;
    const QSet<QString> wanted(accounts.cbegin(), accounts.cend());
    // The written month's row is made when it has none yet (0, 0, 0: the
    // trigger of the month's first entry sets it outright), so that there is
    // a row to hold. A writer that deleted the month's last entry removes the
    // row as it commits; one waiting for it then holds nothing and tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const QString& account : accounts)
            RunQuery(QStringLiteral("insert into 日记帐月计 (单位名称, 科目名称, 年, 月, 借方分, 贷方分, 最低分)"
                                    " values (?, ?, ?, ?, 0, 0, 0) on conflict do nothing"),
                     {unit, account, year, month});
        QSqlQuery q = RunQuery(QStringLiteral("select 科目名称, 年, 月 from 日记帐月计 where 单位名称 = ? and 科目名称 in (%1)"
                                              " and (年 > ? or (年 = ? and 月 >= ?)) order by 科目名称, 年, 月 for update")
                                   .arg(marks),
                               values);
        QSet<QString> held;
        while (q.next())
            if (q.value(1).toInt() == year && q.value(2).toInt() == month)
                held.insert(q.value(0).toString());
        if (held == wanted)
            return;
    }
    throw DbError(QStringLiteral("另一位出纳正在改动这个帐户，这次没有保存，请再试一次。"));
}

void LockMonthForClosing(int year, int month)
{
    if (!BooksOnServer())
        return;
    // The accounts first, as every writer takes them: a rename holding an
    // account and waiting for its month's row never meets closing the other way round.
    QSqlQuery accounts = RunQuery(QStringLiteral("select distinct 单位名称, 科目名称 from 日记帐月计 where 年 = ? and 月 = ?"),
                                  {year, month});
    QList<qint32> keys;
    while (accounts.next())
        keys << accountKey(accounts.value(0).toString(), accounts.value(1).toString());
    accounts.finish();
    lockAccountKeys(keys);
    RunQuery(QStringLiteral("select 1 from 日记帐月计 where 年 = ? and 月 = ? order by 单位名称, 科目名称 for update"),
             {year, month});
}

void LockNumbering(const QString& key)
{
    // The first key tells the program's numbering locks from any other
    // program's advisory locks on the same server.
    if (BooksOnServer())
        RunQuery(QStringLiteral("select pg_advisory_xact_lock(%1, hashtext(?))").arg(kNumberingLock), {key});
}
