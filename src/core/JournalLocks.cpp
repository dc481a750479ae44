#include "core/JournalLocks.h"

#include "core/Data_base.h"
#include "core/Queries.h"
#include "core/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>

void LockJournalMonths(const QString& unit, const QString& account, int year, int month)
{
    if (!BooksOnServer())
        return;
    // The written month's row is made when it has none yet (0, 0, 0: the
    // trigger of the month's first entry sets it outright), so that there is
    // a row to hold. A writer that deleted the month's last entry removes the
    // row as it commits; one waiting for it then holds nothing and tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        RunQuery(QStringLiteral("insert into 日记帐月计 (单位名称, 科目名称, 年, 月, 借方分, 贷方分, 最低分)"
                                " values (?, ?, ?, ?, 0, 0, 0) on conflict do nothing"),
                 {unit, account, year, month});
        QSqlQuery q = RunQuery(QStringLiteral("select 年, 月 from 日记帐月计 where 单位名称 = ? and 科目名称 = ?"
                                              " and (年 > ? or (年 = ? and 月 >= ?)) order by 年, 月 for update"),
                               {unit, account, year, year, month});
        if (q.next() && q.value(0).toInt() == year && q.value(1).toInt() == month)
            return;
    }
    throw DbError(QStringLiteral("另一位出纳正在改动这个帐户，这次没有保存，请再试一次。"));
}
