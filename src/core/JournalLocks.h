#pragma once
// Several cashiers on one server book: a write to an account's journal first
// holds the account from the month it writes on, to the end of its
// transaction, so that voucher numbers, the never-negative balance and
// renumbering are decided by one writer at a time. Held locks are the rows of
// 日记帐月计 (the written month's and every later month's), taken in the
// order of the months, so that two writers never wait for each other in a
// circle. The single-user book has one writer and takes no lock.

#include <QString>
#include <QStringList>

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
// its transaction it holds the month's row of each, in the same order, so
// that it waits for the writes under way in the month and they wait for it.
void LockMonthForClosing(int year, int month);

// A number that a write takes as the next after the largest stored (a
// cheque's 编号 in its unit, a statement's 行号), or rows that a write
// replaces as a whole (a month's reconciliation items): held from here to
// the end of the write's transaction, so that two cashiers never store the
// same number or both sets. `key` names what is held. The single-user book
// takes no lock.
void LockNumbering(const QString& key);
