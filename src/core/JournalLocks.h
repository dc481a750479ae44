#pragma once
// Several cashiers on one server book: a write to an account's journal first
// holds the account from the month it writes on, to the end of its
// transaction, so that voucher numbers, the never-negative balance and
// renumbering are decided by one writer at a time. Held locks are the rows of
// 日记帐月计 (the written month's and every later month's), taken in the
// order of the months, so that two writers never wait for each other in a
// circle. The single-user book has one writer and takes no lock.

#include <QString>

// Call inside the write's transaction, before anything that the write
// decides from (the next voucher number, the balances) is read. Throws
// DbError when the lock cannot be had.
void LockJournalMonths(const QString& unit, const QString& account, int year, int month);
