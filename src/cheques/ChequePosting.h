#pragma once
// Posting a cheque into a bank journal: which accounts may take it, and the
// one journal row it becomes, under the journal's rules (the next voucher
// number of the month, no running balance below 0, no write into a closed
// month, the row written by the journal's one row writer). The cheque keeps
// the row it was posted as (支票管理.入帐行) and is posted once while that
// row exists.

#include <QDate>
#include <QString>
#include <QStringList>

// The register's tabs of received cheques (未到帐, 已到帐) post receipts; the others payments.
bool PostsReceipt(int tab);

// The names of the current unit's accounts that are not cash, in the order
// they were entered (the shared account query ZhangCeC is loaded with them).
QStringList BankAccounts();

// The listed bank account a typed name stands for: the same name, else the
// one name that differs only in letter case; empty when none does.
QString ListedBank(const QStringList& banks, const QString& typed);

// Whether the cheque (its rowid in 支票管理) stands posted: its journal row exists.
bool ChequePosted(qint64 cheque);

struct ChequePosting {
    qint64 cheque = -1;  // the cheque's rowid in 支票管理
    QString unit;
    QString account;     // a listed bank account
    QDate date;          // the operation date
    QString summary;     // the cheque's 摘要
    double amount = 0;   // the cheque's 金额
    bool receipt = true;
    QString category;    // voucher category name, may be empty
    QString method;      // settlement method name, may be empty
    QString operatorName;
};

enum class PostingOutcome { Posted, AlreadyPosted, MonthClosed, NegativeBalance };

struct PostingResult {
    PostingOutcome outcome = PostingOutcome::Posted;
    qint64 balanceCents = 0;  // the account's balance after the entry
    int voucher = 0;          // the voucher number given (when posted)
};

// Checks and writes the entry and the cheque's mark of it, in one
// transaction; nothing is written unless Posted. A database refusal is
// thrown (DbError) with nothing written.
PostingResult PostCheque(const ChequePosting& posting);
