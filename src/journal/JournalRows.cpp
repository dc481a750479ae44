#include "JournalRows.h"

#include "JournalRules.h"
#include "core/Data_base.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"


namespace {
// An empty text is stored as empty text, whether or not it was ever typed.
QString text(const QString& t) { return t.isNull() ? QStringLiteral("") : t; }

// The columns both writes set, with their values.
void bindChangeable(Dataset& q, const JournalRow& row)
{
    q.setParam(QStringLiteral("month"), row.month);
    q.setParam(QStringLiteral("day"), row.day);
    q.setParam(QStringLiteral("summary"), text(row.summary));
    q.setParam(QStringLiteral("debit"), StoredAmount(row.debit));
    q.setParam(QStringLiteral("credit"), StoredAmount(row.credit));
    q.setParam(QStringLiteral("direction"), text(row.direction));
    q.setParam(QStringLiteral("category"), text(row.category));
    q.setParam(QStringLiteral("method"), text(row.method));
    q.setParam(QStringLiteral("operator"), text(row.operatorName));
    q.setParam(QStringLiteral("date"), row.date);
    q.setParam(QStringLiteral("remark"), text(row.remark));
}
}  // namespace

qint64 AppendJournalRow(const JournalRow& row)
{
    Dataset& q = *DataModule1->SqlUpdate;
    q.setSql(QStringLiteral(
        "insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 凭证分类, 结算方式, 操作员, 备注,"
        " 单位名称, 科目名称, 结帐, 年, 日期) values (:month, :day, :voucher, :summary, :debit, :credit,"
        " :direction, :category, :method, :operator, :remark, :unit, :account, :closed, :year, :date)"));
    bindChangeable(q, row);
    q.setParam(QStringLiteral("voucher"), row.voucher);
    q.setParam(QStringLiteral("unit"), text(row.unit));
    q.setParam(QStringLiteral("account"), text(row.account));
    q.setParam(QStringLiteral("closed"), row.closed);
    q.setParam(QStringLiteral("year"), row.year);
    q.execSql();
    Dataset& id = *DataModule1->Other2;
    id.setSql(QStringLiteral("select last_insert_rowid()"));
    id.open();
    const qint64 rowid = id.value(0).toLongLong();
    id.close();
    return rowid;
}

std::optional<QString> CashAccountOf(const QString& unit)
{
    const QVariant name = ScalarOf(QStringLiteral("select 科目名称 from 日记帐菜单 where 单位名称 = :unit and 分类 = :class"
                                                  " order by rowid limit 1"),
                                   {{QStringLiteral("unit"), unit}, {QStringLiteral("class"), QStringLiteral("现金")}});
    return name.isNull() ? std::nullopt : std::optional<QString>(name.toString());
}

qint64 AppendEntry(const JournalRow& entry, const std::optional<QString>& cashAccount)
{
    Transaction t(DataModule1->ADOC);
    const qint64 rowid = AppendJournalRow(entry);
    if (cashAccount) {
        JournalRow cash = entry;
        cash.account = *cashAccount;
        cash.voucher = NextVoucherNumber(entry.unit, cash.account, entry.year, entry.month);
        cash.debit = entry.credit;
        cash.credit = 0;
        cash.direction = QStringLiteral("借");
        AppendJournalRow(cash);
    }
    t.commit();
    return rowid;
}

void ChangeJournalRow(qint64 rowid, const JournalRow& row)
{
    Dataset& q = *DataModule1->SqlUpdate;
    q.setSql(QStringLiteral(
        "update 日记帐 set 月 = :month, 日 = :day, 摘要 = :summary, 借方 = :debit, 贷方 = :credit,"
        " 方向 = :direction, 凭证分类 = :category, 结算方式 = :method, 操作员 = :operator, 日期 = :date,"
        " 备注 = :remark where rowid = :rowid"));
    bindChangeable(q, row);
    q.setParam(QStringLiteral("rowid"), rowid);
    if (q.execSql() != 1)
        throw DbError(QStringLiteral("要更改的记录已不存在"));
}
