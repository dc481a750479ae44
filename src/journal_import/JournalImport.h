#pragma once
// 导入日记帐: a journal the cashier kept in a spreadsheet (现金日记账,
// 银行日记账) or exported from another program, read with the statement
// readers into entries, its opening balance and the paper template's total
// rows checked, every problem named by its line and column, and the whole
// file written into one account in one transaction.
//
// Reading (ReadJournalTable) knows nothing of the books; the book's side
// (what the account holds, which months are closed) is read into a
// AccountState and the two make the plan the preview shows (PlanJournalImport).
// The write (WriteJournalImport) reads the book's side again under the
// account's lock and writes only when it is still what the plan was made on.
// Amounts are whole cents throughout.

#include "bank_statements/StatementFile.h"
#include "bank_statements/StatementImport.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The columns a journal is read from. Date, or Month and Day (with Year, or
// the year of the title); Debit and Credit, or Amount with Side, or Amount
// alone, signed.
enum class JournalField {
    Date, Year, Month, Day, Voucher, Summary, Debit, Credit, Amount, Side, Balance, Direction, Category, Method, Remark
};
constexpr int kJournalFieldCount = 15;

// "日期", "借方（收入）", …: the captions of the column dialog.
QString JournalFieldCaption(JournalField field);
// The name a remembered heading is filed under, beside the statement's own.
QString JournalFieldKey(JournalField field);

struct JournalMapping {
    int headerRow = -1;     // the row of the column titles
    int firstDataRow = -1;  // the first row under them (after a second title row: 月 | 日 under "2024年")
    int columns[kJournalFieldCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int titleYear = 0;  // the year of a "2024年" above the lines; 0 when none was found
    int& operator[](JournalField f) { return columns[int(f)]; }
    int operator[](JournalField f) const { return columns[int(f)]; }
    bool hasDate() const;
    bool hasAmounts() const;
    // What is missing for reading lines, in Chinese; empty when nothing is.
    QString missing() const;
};

// The title row among the first 30 that names the most fields (the
// remembered headings first), a second title row under it, and the year of
// a "2024年" above the lines.
JournalMapping GuessJournalMapping(const StatementTable& table, const RememberedHeadings& remembered = {});

// What a line of the file is.
enum class JournalProblemKind {
    Date,           // a date that cannot be read
    BothSides,      // 借方 and 贷方 both filled
    Amount,         // an amount (or its 收/支) that cannot be read
    Negative,       // the running balance below zero at this line
    Balance,        // the file's 余额 differs from the computed one
    Total,          // a total row that does not add up
    ClosedMonth,    // a month that is closed in this book
    Duplicate,      // the same line twice (shown, not blocking)
    TooLong,        // a text longer than the journal keeps
    FilledMonth,    // a month that already has entries of this account, or a file that starts before the last entry
    Opening,        // the file's opening balance differs from the account's balance it is appended to
    NoEntries,      // nothing to import
};

struct JournalProblem {
    int line = 0;    // of the file, from 1 (0: the file as a whole)
    int column = -1; // from 0; -1 when it is the line as a whole
    JournalProblemKind kind = JournalProblemKind::Date;
    QString text;
    bool blocking = true;
};

// One entry as the file has it.
struct ImportedEntry {
    int line = 0;  // of the file, from 1
    QDate date;
    int fileVoucher = 0;  // the number of its 凭证字号 ("银付-12" is 12); 0 when none
    QString summary, category, method, remark;
    qint64 debitCents = 0, creditCents = 0;
    int voucher = 0;  // as it will be written (set by the plan)
};

// What ReadJournalTable made of the file.
struct JournalLines {
    QVector<ImportedEntry> entries;   // in file order
    std::optional<qint64> openingCents;
    int openingLine = 0;
    int totalRows = 0;                 // 本月合计, 本年累计, 过次页, 承前页 … recognised and checked
    QVector<JournalProblem> problems;  // of the file alone
};

// Reads the lines under the mapping's title rows. Stops with a problem of
// the file as a whole when the mapping lacks a date or an amount column.
JournalLines ReadJournalTable(const StatementTable& table, const JournalMapping& mapping);

// The account's side, as the plan needs it.
struct AccountState {
    qint64 balanceCents = 0;         // of the whole account
    std::optional<QDate> lastDate;   // of its last entry (by year, month, voucher)
    int lastYear = 0, lastMonth = 0, lastVoucher = 0;
    QVector<QPair<int, int>> filledMonths;  // (year, month) of the file's months that hold entries of the account
    QVector<QPair<int, int>> closedMonths;  // (year, month) of the file's months closed in the book
    bool operator==(const AccountState&) const = default;
};
// Reads it for the months the entries fall in.
AccountState ReadBookState(const QString& unit, const QString& account, const QVector<ImportedEntry>& entries);

struct PlannedMonth {
    int year = 0, month = 0;
    int entries = 0;  // the opening entry included
    qint64 receiptsCents = 0, paymentsCents = 0;
    qint64 endBalanceCents = 0;
};

struct JournalPlan {
    QVector<ImportedEntry> entries;  // in the order written: date, then file order; voucher numbers set
    std::optional<ImportedEntry> openingEntry;  // "期初余额", written first
    std::optional<qint64> openingCents;         // taken from the file
    QVector<PlannedMonth> months;
    QVector<JournalProblem> problems;           // of the file and of the book, by line
    bool numbersKept = false;  // the file's voucher numbers run 1..n in each month and are kept
    bool appends = false;      // after the account's last entry
    AccountState book;            // what the plan was made on
    int totalRows = 0;
    bool blocked() const;
};

// The plan for writing `lines` into an account in the state `book`.
JournalPlan PlanJournalImport(const JournalLines& lines, const AccountState& book);

// The preview's one-line report of the plan, in Chinese.
QString PlanSummary(const JournalPlan& plan);
// "第 12 行 第 C 列：…" for the list of problems.
QString ProblemText(const JournalProblem& problem);

// Writes the plan into the account in one transaction, through the bulk
// path (the month totals counted once), under the account's lock. Refuses
// (DbError, nothing written) a blocked plan, an account that is gone, and a
// book that changed since the plan was made. Announces the account's
// journal written after the commit. Returns the number of entries written.
int WriteJournalImport(const QString& unit, const QString& account, const JournalPlan& plan,
                       const QString& operatorName);

// The headings the account's journal files were read by last time, kept
// beside its statement formats, and storing them.
RememberedHeadings RememberedJournalHeadings(const QString& unit, const QString& account);
void RememberJournalHeadings(const QString& unit, const QString& account, const StatementTable& table,
                             const JournalMapping& mapping);
