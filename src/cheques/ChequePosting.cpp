#include "ChequePosting.h"

#include "core/Queries.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "journal/JournalWindow.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

bool PostsReceipt(int tab) { return tab == 0 || tab == 1; }

QStringList BankAccounts()
{
    // The query is shared with the journal window, which keeps it on the
    // current unit's accounts at its first row; loading them again leaves it so.
    JournalWindow::LoadAccounts();
    Dataset& accounts = *DataModule1->ZhangCeC;
    QStringList banks;
    const int name = accounts.fieldIndex(QStringLiteral("科目名称"));
    const int cls = accounts.fieldIndex(QStringLiteral("分类"));
    for (int i = 0; i < accounts.recordCount(); ++i)
        if (accounts.valueAt(i, cls).toString() != QStringLiteral("现金"))
            banks << accounts.valueAt(i, name).toString();
    accounts.first();
    return banks;
}

QString ListedBank(const QStringList& banks, const QString& typed)
{
    if (typed.isEmpty())
        return {};
    if (banks.contains(typed))
        return typed;
    QString found;
    for (const QString& b : banks) {
        if (b.compare(typed, Qt::CaseInsensitive) != 0)
            continue;
        if (!found.isEmpty())
            return {};  // "abc" and "ABC" both listed: "Abc" names neither
        found = b;
    }
    return found;
}

bool ChequePosted(qint64 cheque)
{
    QSqlQuery q = RunQuery(QStringLiteral("select 入帐行 from 支票管理 where rowid = ?"), {cheque});
    return q.next() && !q.value(0).isNull();
}

PostingResult PostCheque(const ChequePosting& p)
{
    const int year = p.date.year(), month = p.date.month();
    PostingResult result;
    // Read and written in one transaction: a second posting cannot slip in between.
    BooksWrite write({{QStringLiteral("日记帐"), QStringLiteral("支票管理")}, p.unit, {p.account}, {{year, month}}, {}});
    LockJournalMonths(p.unit, p.account, year, month);
    RefuseUnlistedAccounts(p.unit, {p.account});
    if (ChequePosted(p.cheque)) {
        result.outcome = PostingOutcome::AlreadyPosted;
        return result;
    }
    if (MonthClosed(p.unit, p.account, year, month)) {
        result.outcome = PostingOutcome::MonthClosed;
        return result;
    }
    const qint64 amount = ToCents(StoredAmount(p.amount));
    const qint64 net = p.receipt ? amount : -amount;
    result.balanceCents = AccountBalanceCents(p.unit, p.account) + net;
    if (!AddKeepsBalances(p.unit, p.account, year, month, net)) {
        result.outcome = PostingOutcome::NegativeBalance;
        return result;
    }
    JournalRow row;
    row.unit = p.unit;
    row.account = p.account;
    row.year = year;
    row.month = month;
    row.day = p.date.day();
    row.date = p.date;
    row.voucher = NextVoucherNumber(p.unit, p.account, year, month);
    row.summary = p.summary;
    (p.receipt ? row.debitCents : row.creditCents) = amount;
    row.direction = DirectionFor(result.balanceCents);
    row.category = p.category;
    row.method = p.method;
    row.operatorName = p.operatorName;
    const qint64 posted = AppendJournalRow(row);
    const QSqlQuery mark = RunQuery(QStringLiteral("update 支票管理 set 入帐行 = ? where rowid = ? and 入帐行 is null"),
                                    {posted, p.cheque});
    if (mark.numRowsAffected() != 1)
        throw DbError(QStringLiteral("要入帐的支票已不存在"));
    write.notice().rows << posted;
    write.commit();
    result.voucher = row.voucher;
    return result;
}
