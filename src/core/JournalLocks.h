#pragma once
// Several cashiers on one server book: a write to an account's journal first
// holds the account itself (a lock of its own, keyed by unit and name), then
// the account from the month it writes on, to the end of its transaction, so
// that voucher numbers, the never-negative balance and renumbering are
// decided by one writer at a time, whatever months two writes touch: a later
// month's totals row that another writer is only making cannot be held, the
// account can. Held locks are taken in one order (accounts by key, then the
// rows of 日记帐月计 by account and month), so that two writers never wait
// for each other in a circle. The single-user book has one writer and takes
// no lock.

#include <QString>
#include <QStringList>
#include <functional>

// Holds the unit's accounts to the end of the transaction: every write of an
// account's journal, its rename and its deletion take this first. Accounts
// are taken in the order of their keys, whoever asks.
void LockAccounts(const QString& unit, const QStringList& accounts);

// Call inside the write's transaction, before anything that the write
// decides from (the next voucher number, the balances) is read. Throws
// DbError when the lock cannot be had. A write to two accounts (an entry and
// its cash receipt) holds both in one call: every locker takes the rows in
// one order, by account and then month.
void LockJournalMonths(const QString& unit, const QStringList& accounts, int year, int month);
inline void LockJournalMonths(const QString& unit, const QString& account, int year, int month)
{
    LockJournalMonths(unit, QStringList{account}, year, month);
}

// Month closing marks the month's entries of every unit and account: inside
// its transaction it holds every account that has a total in the month, then
// the month's row of each, in the same order as the writers, so that it waits
// for the writes under way in the month and they wait for it.
void LockMonthForClosing(int year, int month);

// A number that a write takes as the next after the largest stored (a
// cheque's 编号 in its unit, a statement's 行号), or rows that a write
// replaces as a whole (a month's reconciliation items): held from here to
// the end of the write's transaction, so that two cashiers never store the
// same number or both sets. `key` names what is held. The single-user book
// takes no lock.
void LockNumbering(const QString& key);

// Runs `write`, a write in a transaction of its own. When the server broke
// a circle of waiting transactions by refusing this one (nothing of it is
// kept), it runs once more; refused again, it throws DbError with the reason
// in Chinese. Inside a caller's transaction it runs once: the caller's
// transaction is lost with the refusal and cannot be tried again from here.
void RetriedOnDeadlock(const std::function<void()>& write);
