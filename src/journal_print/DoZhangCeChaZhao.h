#pragma once
// The search and print dialog "查找" / "帐本打印" of the journal window, the
// search behind it, and the preparation of the journal book.
//
// The book is one account's journal over a span of days, as bound pages of
// 26 lines: an opening (月初余额) or carried-forward (承前页) line, 23 entry
// lines with the running balance and its direction, a page subtotal (小计)
// and a cumulative line (累计, 本月累计 at the end). Its lines are written in
// print order into the work table 日记帐打印, which the book's report reads
// by rowid. Every balance and sum is worked out in whole cents.

#include "platform/Dialogs.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class Dataset;
class EditX;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// ------------------------------------------------------------ the book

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

// Receipts less payments of the account's entries dated before `from`.
qint64 OpeningBalanceCents(const QString& unit, const QString& account, const QDate& from);

struct PreparedBook {
    int entries = 0;  // 0: nothing to print (the work table holds the opening line)
    int lines = 0;    // lines in the work table
    qint64 openingCents = 0, debitCents = 0, creditCents = 0;
};

// Writes the book of the account over from..to (both days included) into
// 日记帐打印, in one transaction: a failure leaves the work table as it was.
// The entries are read one at a time, in the order 日期, 凭证编号, and the
// main window's gauge follows them. Sets St.Balance, St.DebitTotal and
// St.CreditTotal.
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

// ------------------------------------------------------------ the search

// What the search looks for; a criterion without a value takes no part.
struct SearchCriteria {
    QString unit;
    QDate from, to;                     // 日期 from..to, both days included
    std::optional<QString> category;    // 凭证分类
    std::optional<QString> method;      // 结算方式
    std::optional<int> voucher;         // 凭证编号
    std::optional<qint64> debitCents;   // 借方, an empty amount counting as 0
    std::optional<qint64> creditCents;  // 贷方
};

// The statement of a search and the values it binds: the rows of the unit
// that meet every criterion, ordered by 科目名称, then date and voucher,
// with the columns the search report prints.
struct SearchStatement {
    QString sql;
    QVariantMap params;
};
SearchStatement SearchStatementFor(const SearchCriteria& criteria);
// Gives the dataset the search's statement and opens it.
void OpenSearch(Dataset& rows, const SearchCriteria& criteria);

// ------------------------------------------------------------ the dialog

class SearchReport;
class JournalBookReport;

class JournalSearchDialog : public FormDialog {
    Q_OBJECT
public:
    explicit JournalSearchDialog(QWidget* parent = nullptr);

    QGroupBox* criteriaGroup;       // the criteria
    QCheckBox* categoryCheck;       // 凭证分类
    QCheckBox* methodCheck;         // 结算方式
    QCheckBox* voucherCheck;        // 凭证编号
    QCheckBox* debitCheck;          // 借方
    QCheckBox* creditCheck;         // 贷方
    QComboBox* categoryBox;         // category names (SetFenLei.分类名称)
    QComboBox* methodBox;           // settlement method names (SetJieShuan.结算名称)
    EditX* voucherEdit;             // 凭证编号, whole number
    EditX* debitEdit;               // 借方, money
    EditX* creditEdit;              // 贷方, money
    QCalendarWidget* fromCalendar;  // start day
    QLabel* toLabel;                // 至
    QCalendarWidget* toCalendar;    // end day
    QPushButton* okButton;          // 确定
    QPushButton* cancelButton;      // 取消

    // Opens the dialog modally: "查找" searches the current unit's journal,
    // "帐本打印" prints the journal book of `account`.
    int Open(const QString& caption, const QString& account);
    // What is done every time the dialog shows.
    void FormShow();
    // The switches: each enables or disables its input.
    void categorySwitched();
    void methodSwitched();
    void voucherSwitched();
    void debitSwitched();
    void creditSwitched();
    // 确定: the search or the journal book.
    void confirm();

    // The criteria as the dialog holds them.
    SearchCriteria Criteria() const;

private:
    void search(const QDate& from, const QDate& to);
    void printBook(const QDate& from, const QDate& to);
    void refuse(const QString& text);
    bool m_searching = true;
    QString m_account;
    SearchReport* m_searchReport;
    JournalBookReport* m_bookReport;
};
using TForm14 = JournalSearchDialog;  // the form number it is known by
