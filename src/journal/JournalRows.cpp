#include "JournalRows.h"

#include "JournalRules.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <iterator>


namespace {
// Why a write that its window had checked is refused under the lock: another
// cashier wrote the account in between.
const QString kChangedMeanwhile = QStringLiteral("另一位出纳刚刚改动了这个帐户，保存后余额会是负数，这次没有保存。请看过刷新后的帐再输入。");

const QString kRowChanged = QStringLiteral("另一位出纳刚刚改动了这张凭证，这次没有保存。请按 F5 刷新后再改！");

// The columns compared with the row as a window showed it.
const char* const kShownColumns[] = {"单位名称", "科目名称", "年", "月", "日", "摘要", "借方", "贷方",
                                     "方向", "凭证分类", "结算方式", "操作员", "日期", "备注"};

// A column's value as compared: amounts in cents, the rest as text (an
// older book's NULL as the writers' empty text).
QVariant comparable(const char* column, const QVariant& value)
{
    if (qstrcmp(column, "借方") == 0 || qstrcmp(column, "贷方") == 0)
        return ToCents(value);
    return value.isNull() ? QStringLiteral("") : value.toString();
}

// Refuses, under the account's lock, a row that is gone or holds other
// values than the window showed.
void refuseChangedRow(qint64 rowid, const std::optional<RowAsShown>& shown)
{
    if (!shown)
        return;
    QStringList columns;
    for (const char* c : kShownColumns)
        columns << QString::fromUtf8(c);
    QSqlQuery q = RunQuery(QStringLiteral("select %1 from 日记帐 where rowid = ?").arg(columns.join(QStringLiteral(", "))),
                           {rowid});
    bool same = q.next();
    for (int i = 0; same && i < int(std::size(kShownColumns)); ++i)
        same = i < shown->values.size() && comparable(kShownColumns[i], CellOf(q, i)) == shown->values[i];
    if (!same)
        throw DbError(kRowChanged);
}

// Holds the accounts (see LockJournalMonths), then refuses an account that
// another cashier renamed or deleted meanwhile (its rows would be stored
// under a name no account has) and a month that is closed by now: another
// cashier may have closed it since the window read it.
void lockOpenMonth(const QString& unit, const QStringList& accounts, int year, int month)
{
    LockJournalMonths(unit, accounts, year, month);
    RefuseUnlistedAccounts(unit, accounts);
    if (MonthClosed(unit, accounts.first(), year, month))
        throw DbError(QStringLiteral("另一位出纳刚刚结了本月的帐，本月已结帐不能操作！"));
}

// What a write of journal rows wrote: the account's month and its rows.
BooksWritten journalWrite(const QString& unit, const QStringList& accounts, int year, int month)
{
    return {{QStringLiteral("日记帐")}, unit, accounts, {{year, month}}, {}};
}

// An empty text is stored as empty text, whether or not it was ever typed.
QString text(const QString& t) { return t.isNull() ? QStringLiteral("") : t; }

// The columns both writes set, with their values.
void bindChangeable(QSqlQuery& q, const JournalRow& row)
{
    q.bindValue(QStringLiteral(":month"), row.month);
    q.bindValue(QStringLiteral(":day"), row.day);
    q.bindValue(QStringLiteral(":summary"), text(row.summary));
    q.bindValue(QStringLiteral(":debit"), FromCents(row.debitCents));
    q.bindValue(QStringLiteral(":credit"), FromCents(row.creditCents));
    q.bindValue(QStringLiteral(":direction"), text(row.direction));
    q.bindValue(QStringLiteral(":category"), text(row.category));
    q.bindValue(QStringLiteral(":method"), text(row.method));
    q.bindValue(QStringLiteral(":operator"), text(row.operatorName));
    q.bindValue(QStringLiteral(":date"), row.date.toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":remark"), text(row.remark));
}
}  // namespace

qint64 AppendJournalRow(const JournalRow& row)
{
    QSqlQuery q = PreparedQuery(QStringLiteral(
        "insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 凭证分类, 结算方式, 操作员, 备注,"
        " 单位名称, 科目名称, 结帐, 年, 日期) values (:month, :day, :voucher, :summary, :debit, :credit,"
        " :direction, :category, :method, :operator, :remark, :unit, :account, :closed, :year, :date)"
        " returning rowid"));
    bindChangeable(q, row);
    q.bindValue(QStringLiteral(":voucher"), row.voucher);
    q.bindValue(QStringLiteral(":unit"), text(row.unit));
    q.bindValue(QStringLiteral(":account"), text(row.account));
    q.bindValue(QStringLiteral(":closed"), row.closed ? 1 : 0);
    q.bindValue(QStringLiteral(":year"), row.year);
    RunQuery(q);
    return q.next() ? q.value(0).toLongLong() : -1;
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
    BooksWrite write(journalWrite(entry.unit, {entry.account}, entry.year, entry.month));
    const qint64 rowid = AppendJournalRow(entry);
    write.notice().rows << rowid;
    if (cashAccount) {
        JournalRow cash = entry;
        cash.account = *cashAccount;
        cash.voucher = NextVoucherNumber(entry.unit, cash.account, entry.year, entry.month);
        cash.debitCents = entry.creditCents;
        cash.creditCents = 0;
        cash.direction = QStringLiteral("借");
        write.notice().accounts << cash.account;
        write.notice().rows << AppendJournalRow(cash);
    }
    write.commit();
    return rowid;
}

void RefuseUnlistedAccounts(const QString& unit, const QStringList& accounts)
{
    for (const QString& account : accounts)
        if (!ScalarOf(QStringLiteral("select exists (select 1 from 日记帐菜单 where 单位名称 = :unit and 科目名称 = :account)"),
                      {{QStringLiteral("unit"), unit}, {QStringLiteral("account"), account}})
                 .toBool())
            throw DbError(QStringLiteral("另一位出纳刚刚更改或删除了帐户“%1”，这次没有保存。请按 F5 刷新！").arg(account));
}

RowAsShown RowShownIn(const Dataset& rows)
{
    RowAsShown shown;
    for (const char* c : kShownColumns)
        shown.values << comparable(c, rows.value(QString::fromUtf8(c)));
    return shown;
}

std::optional<JournalRow> ReadJournalRow(qint64 rowid, RowAsShown* shown)
{
    const std::optional<QVariantMap> stored = RowOf(QStringLiteral("日记帐"), rowid);
    if (!stored)
        return std::nullopt;
    const QVariantMap& r = *stored;
    auto textOf = [&r](const char* column) { return r.value(QString::fromUtf8(column)).toString(); };
    JournalRow row;
    row.unit = textOf("单位名称");
    row.account = textOf("科目名称");
    row.year = r.value(QStringLiteral("年")).toInt();
    row.month = r.value(QStringLiteral("月")).toInt();
    row.day = r.value(QStringLiteral("日")).toInt();
    row.date = r.value(QStringLiteral("日期")).toDate();
    row.voucher = r.value(QStringLiteral("凭证编号")).toInt();
    row.summary = textOf("摘要");
    row.debitCents = ToCents(r.value(QStringLiteral("借方")));
    row.creditCents = ToCents(r.value(QStringLiteral("贷方")));
    row.direction = textOf("方向");
    row.category = textOf("凭证分类");
    row.method = textOf("结算方式");
    row.operatorName = textOf("操作员");
    row.remark = textOf("备注");
    row.closed = r.value(QStringLiteral("结帐")).toBool();
    if (shown) {
        shown->values.clear();
        for (const char* c : kShownColumns)
            shown->values << comparable(c, r.value(QString::fromUtf8(c)));
    }
    return row;
}

AddedEntry AddJournalEntry(JournalRow entry, const std::optional<QString>& cashAccount)
{
    const QStringList accounts = cashAccount ? QStringList{entry.account, *cashAccount} : QStringList{entry.account};
    AddedEntry added{};
    RetriedOnDeadlock([&] {
        // The entry and its cash receipt are one write (AppendEntry's, told with this one).
        BooksWrite write(journalWrite(entry.unit, {}, entry.year, entry.month));
        lockOpenMonth(entry.unit, accounts, entry.year, entry.month);
        // After the month's last as it stands now, whatever number was proposed.
        entry.voucher = NextVoucherNumber(entry.unit, entry.account, entry.year, entry.month);
        const qint64 net = entry.debitCents - entry.creditCents;
        const qint64 balance = AccountBalanceCents(entry.unit, entry.account) + net;
        if (balance < 0 || !AddKeepsBalances(entry.unit, entry.account, entry.year, entry.month, net))
            throw NegativeBalance();
        entry.direction = DirectionFor(balance);
        const qint64 rowid = AppendEntry(entry, cashAccount);
        write.notice().accounts = accounts;
        write.commit();
        added = {rowid, entry.voucher, balance};
    });
    return added;
}

qint64 InsertJournalEntry(const JournalRow& row)
{
    qint64 rowid = -1;
    RetriedOnDeadlock([&] {
        BooksWrite write(journalWrite(row.unit, {row.account}, row.year, row.month));
        lockOpenMonth(row.unit, {row.account}, row.year, row.month);
        // The number and the balances as they stand now, another cashier's writes included.
        if (row.voucher < 1 || row.voucher > NextVoucherNumber(row.unit, row.account, row.year, row.month))
            throw DbError(QStringLiteral("凭证编号超出范围，请重新输入！"));
        const qint64 net = row.debitCents - row.creditCents;
        if (AccountBalanceCents(row.unit, row.account) + net < 0
            || !InsertKeepsBalances(row.unit, row.account, row.year, row.month, row.voucher, net))
            throw DbError(kChangedMeanwhile);
        // The gap and the new row hold together: a refused row leaves no gap.
        OpenVoucherGap(row.unit, row.account, row.year, row.month, row.voucher);
        rowid = AppendJournalRow(row);
        write.notice().rows << rowid;
        write.commit();
    });
    return rowid;
}

void DeleteJournalEntry(const QString& unit, const QString& account, int year, int month, qint64 rowid,
                        const std::optional<RowAsShown>& shown)
{
    RetriedOnDeadlock([&] {
        BooksWrite write(journalWrite(unit, {account}, year, month));
        write.notice().rows << rowid;
        lockOpenMonth(unit, {account}, year, month);
        // The number as it stands now: another cashier may have renumbered the month.
        const QVariant voucher = ScalarOf(QStringLiteral("select 凭证编号 from 日记帐 where rowid = :rowid"),
                                          {{QStringLiteral("rowid"), rowid}});
        if (!voucher.isValid())
            throw DbError(QStringLiteral("要删除的记录已不存在，可能已被另一位出纳删除。"));
        refuseChangedRow(rowid, shown);
        if (!DeletionKeepsBalances(unit, account, rowid))
            throw DbError(QStringLiteral("余额为负数，不能删除！"));
        RunQuery(QStringLiteral("delete from 日记帐 where rowid = ?"), {rowid});
        CloseVoucherGap(unit, account, year, month, voucher.toInt());
        write.commit();
    });
}

void ChangeJournalEntry(qint64 rowid, const JournalRow& row, const std::optional<RowAsShown>& shown)
{
    RetriedOnDeadlock([&] {
        BooksWrite write(journalWrite(row.unit, {row.account}, row.year, row.month));
        write.notice().rows << rowid;
        lockOpenMonth(row.unit, {row.account}, row.year, row.month);
        refuseChangedRow(rowid, shown);
        const qint64 net = row.debitCents - row.creditCents;
        if (!ChangeKeepsBalances(row.unit, row.account, row.year, row.month, rowid, net))
            throw DbError(kChangedMeanwhile);
        ChangeJournalRow(rowid, row);
        write.commit();
    });
}

void ChangeJournalRow(qint64 rowid, const JournalRow& row)
{
    QSqlQuery q = PreparedQuery(QStringLiteral(
        "update 日记帐 set 月 = :month, 日 = :day, 摘要 = :summary, 借方 = :debit, 贷方 = :credit,"
        " 方向 = :direction, 凭证分类 = :category, 结算方式 = :method, 操作员 = :operator, 日期 = :date,"
        " 备注 = :remark where rowid = :rowid"));
    bindChangeable(q, row);
    q.bindValue(QStringLiteral(":rowid"), rowid);
    RunQuery(q);
    if (q.numRowsAffected() != 1)
        throw DbError(QStringLiteral("要更改的记录已不存在"));
}
