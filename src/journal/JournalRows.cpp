#include "JournalRows.h"

#include "JournalRules.h"
#include "core/Data_base.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"


namespace {
// Why a write that its window had checked is refused under the lock: another
// cashier wrote the account in between.
const QString kChangedMeanwhile = QStringLiteral("另一位出纳刚刚改动了这个帐户，保存后余额会是负数，这次没有保存。请看过刷新后的帐再输入。");

// Holds the account's months from the written one on (see LockJournalMonths)
// and refuses a month that is closed by now: another cashier may have closed
// it since the window read it.
void lockOpenMonth(const QString& unit, const QStringList& accounts, int year, int month)
{
    LockJournalMonths(unit, accounts, year, month);
    if (MonthClosed(unit, accounts.first(), year, month))
        throw DbError(QStringLiteral("另一位出纳刚刚结了本月的帐，本月已结帐不能操作！"));
}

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
        " :direction, :category, :method, :operator, :remark, :unit, :account, :closed, :year, :date)"
        " returning rowid"));
    bindChangeable(q, row);
    q.setParam(QStringLiteral("voucher"), row.voucher);
    q.setParam(QStringLiteral("unit"), text(row.unit));
    q.setParam(QStringLiteral("account"), text(row.account));
    q.setParam(QStringLiteral("closed"), row.closed);
    q.setParam(QStringLiteral("year"), row.year);
    q.open();
    const qint64 rowid = q.value(0).toLongLong();
    q.close();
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

AddedEntry AddJournalEntry(JournalRow entry, const std::optional<QString>& cashAccount)
{
    Transaction t(DataModule1->ADOC);
    lockOpenMonth(entry.unit, cashAccount ? QStringList{entry.account, *cashAccount} : QStringList{entry.account}, entry.year,
                  entry.month);
    // After the month's last as it stands now, whatever number was proposed.
    entry.voucher = NextVoucherNumber(entry.unit, entry.account, entry.year, entry.month);
    const qint64 net = ToCents(StoredAmount(entry.debit)) - ToCents(StoredAmount(entry.credit));
    const qint64 balance = AccountBalanceCents(entry.unit, entry.account) + net;
    if (balance < 0 || !AddKeepsBalances(entry.unit, entry.account, entry.year, entry.month, net))
        throw NegativeBalance();
    entry.direction = DirectionFor(balance);
    const qint64 rowid = AppendEntry(entry, cashAccount);
    t.commit();
    return {rowid, entry.voucher, balance};
}

qint64 InsertJournalEntry(const JournalRow& row)
{
    Transaction t(DataModule1->ADOC);
    lockOpenMonth(row.unit, {row.account}, row.year, row.month);
    // The number and the balances as they stand now, another cashier's writes included.
    if (row.voucher < 1 || row.voucher > NextVoucherNumber(row.unit, row.account, row.year, row.month))
        throw DbError(QStringLiteral("凭证编号超出范围，请重新输入！"));
    const qint64 net = ToCents(StoredAmount(row.debit)) - ToCents(StoredAmount(row.credit));
    if (AccountBalanceCents(row.unit, row.account) + net < 0
        || !InsertKeepsBalances(row.unit, row.account, row.year, row.month, row.voucher, net))
        throw DbError(kChangedMeanwhile);
    // The gap and the new row hold together: a refused row leaves no gap.
    OpenVoucherGap(row.unit, row.account, row.year, row.month, row.voucher);
    const qint64 rowid = AppendJournalRow(row);
    t.commit();
    return rowid;
}

void DeleteJournalEntry(const QString& unit, const QString& account, int year, int month, qint64 rowid)
{
    Transaction t(DataModule1->ADOC);
    lockOpenMonth(unit, {account}, year, month);
    // The number as it stands now: another cashier may have renumbered the month.
    const QVariant voucher = ScalarOf(QStringLiteral("select 凭证编号 from 日记帐 where rowid = :rowid"),
                                      {{QStringLiteral("rowid"), rowid}});
    if (!voucher.isValid())
        throw DbError(QStringLiteral("要删除的记录已不存在，可能已被另一位出纳删除。"));
    if (!DeletionKeepsBalances(unit, account, rowid))
        throw DbError(QStringLiteral("余额为负数，不能删除！"));
    Dataset& q = *DataModule1->SqlUpdate;
    q.setSql(QStringLiteral("delete from 日记帐 where rowid = :rowid"));
    q.setParam(QStringLiteral("rowid"), rowid);
    q.execSql();
    CloseVoucherGap(unit, account, year, month, voucher.toInt());
    t.commit();
}

void ChangeJournalEntry(qint64 rowid, const JournalRow& row)
{
    Transaction t(DataModule1->ADOC);
    lockOpenMonth(row.unit, {row.account}, row.year, row.month);
    const qint64 net = ToCents(StoredAmount(row.debit)) - ToCents(StoredAmount(row.credit));
    if (!ChangeKeepsBalances(row.unit, row.account, row.year, row.month, rowid, net))
        throw DbError(kChangedMeanwhile);
    ChangeJournalRow(rowid, row);
    t.commit();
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
