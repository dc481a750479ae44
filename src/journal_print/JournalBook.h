#pragma once
// The journal book: one account's journal over a span of days, as bound
// pages of 26 lines: an opening (月初余额) or carried-forward (承前页) line,
// 23 entry lines with the running balance and its direction, a page
// subtotal (小计) and a cumulative line (累计, 本月累计 at the end). Its lines
// are written in print order into the work table 日记帐打印, which the
// book's report reads by rowid. Every balance and sum is worked out in whole
// cents.

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

constexpr int kBookPageLines = 26;
constexpr int kBookPageEntries = 23;
// The amounts and balances of the book as they stand in the work table.
extern const char* const kBookAmountPattern;  // "#,###,###,###0.00"

// "借" for a balance of 0 or more, "贷" below 0.
QString BookDirection(qint64 balanceCents);
// An amount of the book: "1,234.50", "-250.00".
QString BookAmount(qint64 cents);
// The page total of the heading: the lines over 26, raised to a whole page.
int BookPageTotal(int lines);

// One line as 日记帐打印 holds it; month, day and voucher are null except on
// entry lines, amounts empty unless above 0.
struct BookLine {
    QVariant month, day, voucher;
    QString summary, remark, debit, credit, direction, balance;
};

// One entry of the span, amounts in cents.
struct BookEntry {
    int month = 0, day = 0, voucher = 0;
    QString summary, remark;
    qint64 debitCents = 0, creditCents = 0;
};

// Turns the entries of the span, in print order, into the lines of the
// book. The opening line goes out at once; a full page is closed by its
// 小计, and its cumulative line follows when it is known whether another
// entry comes (累计 and 承前页) or not (本月累计).
class BookLines {
public:
    using Sink = std::function<void(const BookLine&)>;
    BookLines(qint64 openingCents, Sink sink);
    void add(const BookEntry& entry);
    // The closing lines after the last entry; none when there was no entry.
    void finish();

    int lines() const { return m_lines; }
    int entries() const { return m_entries; }
    qint64 debitCents() const { return m_debit; }    // D: every entry so far
    qint64 creditCents() const { return m_credit; }  // C

private:
    void total(const QString& label, qint64 debit, qint64 credit);
    void put(const BookLine& line);

    qint64 m_opening;
    Sink m_sink;
    qint64 m_debit = 0, m_credit = 0;          // D, C
    qint64 m_pageDebit = 0, m_pageCredit = 0;  // PD, PC
    int m_onPage = 0;                          // entries on this page
    bool m_pageClosed = false;                 // 小计 written, cumulative line pending
    int m_lines = 0;
    int m_entries = 0;
};

struct PreparedBook {
    int entries = 0;  // 0: nothing to print (the work table holds the opening line)
    int lines = 0;    // lines in the work table
    qint64 openingCents = 0, debitCents = 0, creditCents = 0;
};

// Writes the book of the account over from..to (both days included) into
// 日记帐打印, in one transaction: a failure leaves the work table as it was.
// The entries are read one at a time, in the order 日期, 凭证编号, and the
// main window's gauge follows them.
PreparedBook PrepareJournalBook(const QString& unit, const QString& account, const QDate& from, const QDate& to);

// What the book's heading and footer print besides the lines.
struct BookHeadings {
    QString title;  // 现金日记帐 or 银行日记帐
    QString account, currency, remark;
    QString unit, operatorName;
    QDate from, to, printed;
    int pageTotal = 0;
};
// The headings of a prepared book; the account's class, currency and remark
// come from the journal window's list of accounts (ZhangCeC).
BookHeadings HeadingsFor(const QString& unit, const QString& account, const QDate& from, const QDate& to,
                         int lines);
