#include "JournalBook.h"

#include "core/Balances.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/Format.h"
#include "platform/Progress.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const char* const kBookAmountPattern = "#,###,###,###0.00";

namespace {

// The entries of the span: unit, account, first and last day.
const char* const kSpan = " from 日记帐 where 单位名称 = :unit and 科目名称 = :account and 日期 between :from and :to";

}  // namespace

// ------------------------------------------------------------ the book

QString BookDirection(qint64 balanceCents)
{
    return balanceCents >= 0 ? QStringLiteral("借") : QStringLiteral("贷");
}

QString BookAmount(qint64 cents)
{
    // From the whole cents, so that every digit is exact however far a long
    // book's sums grow (a double holds the cents of 90 trillion at most).
    return FormatCents(QString::fromLatin1(kBookAmountPattern), cents);
}

int BookPageTotal(int lines)
{
    return (lines + kBookPageLines - 1) / kBookPageLines;
}

BookLines::BookLines(qint64 openingCents, Sink sink) : m_opening(openingCents), m_sink(std::move(sink))
{
    BookLine line;
    line.summary = QStringLiteral("月初余额");
    line.direction = BookDirection(m_opening);
    line.balance = BookAmount(m_opening);
    put(line);
}

void BookLines::put(const BookLine& line)
{
    m_sink(line);
    ++m_lines;
}

void BookLines::total(const QString& label, qint64 debit, qint64 credit)
{
    const qint64 balance = m_opening + m_debit - m_credit;
    BookLine line;
    line.summary = label;
    if (debit > 0)
        line.debit = BookAmount(debit);
    if (credit > 0)
        line.credit = BookAmount(credit);
    line.direction = BookDirection(balance);
    line.balance = BookAmount(balance);
    put(line);
}

void BookLines::add(const BookEntry& e)
{
    if (m_pageClosed) {
        // Another entry follows a full page: the page ends 累计, the next
        // one starts with what it carries forward.
        total(QStringLiteral("累计"), m_debit, m_credit);
        total(QStringLiteral("承前页"), m_debit, m_credit);
        m_pageDebit = m_pageCredit = 0;
        m_onPage = 0;
        m_pageClosed = false;
    }
    m_debit += e.debitCents;
    m_credit += e.creditCents;
    m_pageDebit += e.debitCents;
    m_pageCredit += e.creditCents;
    const qint64 balance = m_opening + m_debit - m_credit;
    BookLine line;
    line.month = e.month;
    line.day = e.day;
    line.voucher = e.voucher;
    line.summary = e.summary;
    line.remark = e.remark;
    if (e.debitCents > 0)
        line.debit = BookAmount(e.debitCents);
    if (e.creditCents > 0)
        line.credit = BookAmount(e.creditCents);
    line.direction = BookDirection(balance);
    line.balance = BookAmount(balance);
    put(line);
    ++m_entries;
    if (++m_onPage == kBookPageEntries) {
        total(QStringLiteral("小计"), m_pageDebit, m_pageCredit);
        m_pageClosed = true;
    }
}

void BookLines::finish()
{
    if (m_entries == 0)
        return;
    if (!m_pageClosed)
        total(QStringLiteral("小计"), m_pageDebit, m_pageCredit);
    total(QStringLiteral("本月累计"), m_debit, m_credit);
    m_pageClosed = false;
    m_onPage = 0;
}

PreparedBook PrepareJournalBook(const QString& unit, const QString& account, const QDate& from, const QDate& to)
{
    const QString connection = DataModule1->ADOC;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    PreparedBook book;

    // The whole book or nothing: a failure rolls back to the book before.
    Transaction transaction(connection);
    Dataset& clear = *DataModule1->SqlUpdate;
    clear.setSql(QStringLiteral("delete from 日记帐打印"));
    clear.execSql();

    book.openingCents = BalanceBeforeDayCents(unit, account, from);

    // Bound by name, the names made once: a value bound by its position
    // has its name spelt out anew each time, which over a long book costs
    // as much as reading its entries.
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("insert into 日记帐打印 (月, 日, 凭证编号, 摘要, 备注, 借方, 贷方, 方向, 余额)"
                                       " values (:m, :d, :v, :s, :r, :dr, :cr, :dir, :b)")))
        ThrowQueryError(insert);
    const QString month = QStringLiteral(":m"), day = QStringLiteral(":d"), voucher = QStringLiteral(":v"),
                  summary = QStringLiteral(":s"), remark = QStringLiteral(":r"), debit = QStringLiteral(":dr"),
                  credit = QStringLiteral(":cr"), direction = QStringLiteral(":dir"), balance = QStringLiteral(":b");
    BookLines lines(book.openingCents, [&](const BookLine& l) {
        insert.bindValue(month, l.month);
        insert.bindValue(day, l.day);
        insert.bindValue(voucher, l.voucher);
        insert.bindValue(summary, l.summary);
        insert.bindValue(remark, l.remark);
        insert.bindValue(debit, l.debit);
        insert.bindValue(credit, l.credit);
        insert.bindValue(direction, l.direction);
        insert.bindValue(balance, l.balance);
        if (!insert.exec())
            ThrowQueryError(insert);
    });

    auto bindSpan = [&](QSqlQuery& q) {
        q.bindValue(QStringLiteral(":unit"), unit);
        q.bindValue(QStringLiteral(":account"), account);
        q.bindValue(QStringLiteral(":from"), from.toString(QStringLiteral("yyyy-MM-dd")));
        q.bindValue(QStringLiteral(":to"), to.toString(QStringLiteral("yyyy-MM-dd")));
    };
    QSqlQuery count(db);
    ReadRowsOnce(count);
    if (!count.prepare(QStringLiteral("select count(*)") + QString::fromUtf8(kSpan)))
        ThrowQueryError(count);
    bindSpan(count);
    if (!count.exec() || !count.next())
        ThrowQueryError(count);
    const qint64 total = count.value(0).toLongLong();
    count.finish();

    if (total > 0) {
        // One entry at a time: a long span costs no more memory than a short one.
        QSqlQuery entries(db);
        ReadRowsOnce(entries);
        if (!entries.prepare(QStringLiteral("select 月, 日, 凭证编号, 摘要, 备注, 借方, 贷方") + QString::fromUtf8(kSpan)
                             + QStringLiteral(" order by 日期, 凭证编号 nulls first, rowid")))
            ThrowQueryError(entries);
        bindSpan(entries);
        if (!entries.exec())
            ThrowQueryError(entries);
        ProgressSteps progress(total);
        BookEntry e;
        while (entries.next()) {
            e.month = entries.value(0).toInt();
            e.day = entries.value(1).toInt();
            e.voucher = entries.value(2).toInt();
            e.summary = entries.value(3).toString();
            e.remark = entries.value(4).toString();
            e.debitCents = ToCents(entries.value(5));
            e.creditCents = ToCents(entries.value(6));
            lines.add(e);
            progress.advance();
        }
        if (entries.lastError().isValid())
            ThrowQueryError(entries);
        lines.finish();
    }
    transaction.commit();

    book.entries = lines.entries();
    book.lines = lines.lines();
    book.debitCents = lines.debitCents();
    book.creditCents = lines.creditCents();
    return book;
}

BookHeadings HeadingsFor(const QString& unit, const QString& account, const QDate& from, const QDate& to, int lines)
{
    BookHeadings h;
    h.account = account;
    h.unit = unit;
    h.operatorName = St.Operator;
    h.from = from;
    h.to = to;
    h.printed = St.OperationDate;
    h.pageTotal = BookPageTotal(lines);
    QString cls;
    Dataset& accounts = *DataModule1->ZhangCeC;
    if (accounts.active()) {
        const QStringList key{QStringLiteral("单位名称"), QStringLiteral("科目名称")};
        // The account named exactly so, else one that differs in letter case only.
        if (accounts.locate(key, {unit, account}) || accounts.locate(key, {unit, account}, true)) {
            cls = accounts.value(QStringLiteral("分类")).toString();
            h.currency = accounts.value(QStringLiteral("币种")).toString();
            h.remark = accounts.value(QStringLiteral("备注")).toString();
        }
    }
    h.title = cls == QStringLiteral("现金") ? QStringLiteral("现金日记帐") : QStringLiteral("银行日记帐");
    return h;
}
