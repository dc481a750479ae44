#include "core/JournalLocks.h"

#include "core/Data_base.h"
#include "core/Queries.h"
#include "core/SqlDialect.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
constexpr int kNumberingLock = 0x53474231;  // "SGB1"
}  // namespace

void LockJournalMonths(const QString& unit, const QStringList& accounts, int year, int month)
{
    if (!BooksOnServer() || accounts.isEmpty())
        return;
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
    if (BooksOnServer())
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
