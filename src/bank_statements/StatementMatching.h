#pragma once
// Matching a month of an account's bank statement with the month's journal
// entries, one to one, and the reconciliation statement's items made from
// what stays unmatched.

#include <QDate>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

// A statement line of the month as stored.
struct StatementEntry {
    qint64 rowid = 0;
    int line = 0;  // 行号
    QDate date;
    QString summary;
    qint64 receivedCents = 0, paidCents = 0;
    std::optional<qint64> balanceCents;
    QString counterName;
    qint64 journalRow = 0;  // the matched journal entry's rowid; 0 when unmatched
    qint64 storedJournalRow = 0;  // as stored, a match that no longer holds included
    bool carried = false;         // of an earlier month, still outstanding
    bool matchedLater = false;    // matched with an entry of a later month: outstanding now
};

// A journal entry of the month.
struct JournalEntry {
    qint64 rowid = 0;
    int voucher = 0;
    QDate date;
    QString summary;
    qint64 debitCents = 0, creditCents = 0;  // 借方 (money in), 贷方 (money out)
    bool carried = false;       // of an earlier month, still outstanding
    bool matchedLater = false;  // matched with a line of a later month: outstanding now
};

// A month as it stands at its end: its own lines and entries, and before them
// what was still outstanding from earlier months (on the statement: lines of
// earlier months unmatched, or matched with an entry of a later month; in the
// journal: entries from the first day of the account's first statement month
// on, likewise), so
// that an item that clears in the next month is matched across the turn of
// the month and one that stays outstanding stays in the statement.
struct MonthMatching {
    QVector<StatementEntry> statement;  // earlier ones first, then in 行号 order
    QVector<JournalEntry> journal;      // earlier ones first, then in voucher order
    // The statement's balance at the month's end: that of its latest line
    // with a balance up to the month's end, by date and within the day in
    // the statement's order; none when no line carries one.
    std::optional<qint64> statementClosingCents;
    qint64 journalClosingCents = 0;  // the journal's balance at the month's end
};

// Reads the month. A stored match whose journal entry is gone, or no longer
// has the line's amount on the line's side, counts as unmatched.
MonthMatching LoadMonth(const QString& unit, const QString& account, int year, int month);

// Whether a statement line and a journal entry are of the same money: the
// bank's receipt (贷方/收入) with the journal's 借方, its payment with 贷方.
bool SameMoney(const StatementEntry& line, const JournalEntry& entry);

// How alike two 摘要 are, from 0 to 1: the characters they share (each as
// often as both have it) over the longer one.
double SummarySimilarity(const QString& a, const QString& b);

// Pairs for the unmatched lines and entries (indexes into the month's lists):
// of the same money, at most windowDays apart; the nearest dates first, then
// the more alike 摘要, then statement and journal order. One to one; the
// matches already made stay, those made in later months too.
QVector<QPair<int, int>> ProposeMatches(const MonthMatching& month, int windowDays);

// The match window in days: the setting BankStatement/MatchDays, 5 when absent.
int MatchWindowDays();

// Matches what ProposeMatches pairs and stores it, in one transaction that
// reads the month under the account's matching lock; returns how many lines
// were matched.
int MatchMonth(const QString& unit, const QString& account, int year, int month, int windowDays);

// Stores that statement line `statementRow` goes with journal entry
// `journalRow`, or with none (0).
void StoreMatch(qint64 statementRow, qint64 journalRow);

// A match made by hand, line and entry as the month was read: stored in one
// transaction under the account's matching lock (MatchMonth holds it too),
// or false with nothing written when another cashier has changed either
// since: the line matched or gone, the entry gone, of other money, or held
// by another line of its money.
bool MatchByHand(const QString& unit, const QString& account, const StatementEntry& line, const JournalEntry& entry);
// Takes a match apart likewise; false when the line no longer holds `journalRow`.
bool UnmatchByHand(const QString& unit, const QString& account, qint64 statementRow, qint64 journalRow);

// The reconciliation statement of the month as the matches leave it.
struct ReconciliationFigures {
    qint64 journalClosingCents = 0;
    std::optional<qint64> statementClosingCents;
    QVector<qint64> bankReceived, bankPaid;  // on the statement only: 银行已收/已付、企业未收/未付
    QVector<qint64> bookReceived, bookPaid;  // in the journal only: 企业已收/已付、银行未收/未付
    qint64 adjustedBookCents() const;        // the journal's balance + bankReceived − bankPaid
    qint64 adjustedBankCents() const;        // the statement's balance + bookReceived − bookPaid
};
ReconciliationFigures FiguresOf(const MonthMatching& month);

// Replaces the month's reconciliation items with the two balances and the
// unmatched amounts of the four kinds, in one transaction. False (nothing
// written) when the statement has no balance to start from.
bool WriteReconciliationItems(const QString& unit, const QString& account, int year, int month,
                              const ReconciliationFigures& figures);
