#include "core/JournalLocks.h"

#include "core/Data_base.h"
#include "core/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

QSqlQuery prepared(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC, false));
    ReadRowsOnce(q);
    if (!q.prepare(sql))
        ThrowQueryError(q);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        ThrowQueryError(q);
    return q;
}

}  // namespace

void LockJournalMonths(const QString& unit, const QString& account, int year, int month)
{
    if (!BooksOnServer())
        return;
    // The written month's row is made when it has none yet (0, 0, 0: the
    // trigger of the month's first entry sets it outright), so that there is
    // a row to hold. A writer that deleted the month's last entry removes the
    // row as it commits; one waiting for it then holds nothing and tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        prepared(QStringLiteral("insert into 日记帐月计 (单位名称, 科目名称, 年, 月, 借方分, 贷方分, 最低分)"
                                " values (?, ?, ?, ?, 0, 0, 0) on conflict do nothing"),
                 {unit, account, year, month});
        QSqlQuery q = prepared(QStringLiteral("select 年, 月 from 日记帐月计 where 单位名称 = ? and 科目名称 = ?"
                                              " and (年 > ? or (年 = ? and 月 >= ?)) order by 年, 月 for update"),
                               {unit, account, year, year, month});
        if (q.next() && q.value(0).toInt() == year && q.value(1).toInt() == month)
            return;
    }
    throw DbError(QStringLiteral("另一位出纳正在改动这个帐户，这次没有保存，请再试一次。"));
}
