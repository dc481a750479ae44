#pragma once
// Books with accounts and entries, the program-wide state set to a known
// operation date, and the journal window open on them.

#include "TestSupport.h"

#include <QDate>
#include <memory>

class JournalWindow;

class JournalBooks : public TestBooks {
public:
    // Opens the data module, sets operator "石头人", unit "青石工作组" and the
    // operation date (also the start date), and makes the dialogs once.
    explicit JournalBooks(const QDate& operationDate = QDate(2004, 3, 15));
    ~JournalBooks();

    void addAccount(const QString& name, const QString& cls, const QString& currency = QStringLiteral("人民币"),
                    const QString& unit = QString());
    // Writes one journal row directly; returns its rowid. Amounts of 0 are stored empty.
    qint64 addEntry(const QString& account, int year, int month, int day, int voucher, double debit, double credit,
                    bool closed = false, const QString& unit = QString());
    // Voucher numbers of an account's month, in order.
    QList<int> vouchers(const QString& account, int year, int month, const QString& unit = QString());
    // The journal window, created and shown (once).
    JournalWindow* openJournal();

private:
    std::unique_ptr<JournalWindow> m_journal;
};

// The month totals (日记帐月计) against the same totals counted here from the
// rows, in whole cents, in the journal's order: fails the test when they differ.
void CompareTotalsWithRows();

class QSqlQuery;
// The steps SQLite's machine has taken for the query's statement, its
// trigger programs included: work that reads rows shows here row by row,
// whatever the cache holds.
qint64 StatementSteps(const QSqlQuery& q);
