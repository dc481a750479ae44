#pragma once
// The rules every journal row follows: voucher numbers counted from 1 within
// one unit, account, year and month; a balance (receipts less payments) that
// is never stored and never allowed below zero at any position of the
// account (in the order year, month, voucher number); the direction 方向 of
// the balance after an entry. Balances are computed exactly, in whole cents,
// from the account's month totals (日记帐月计) and the rows of one month, so
// that what a check costs does not grow with the account's history.

#include "core/Balances.h"

#include <QDate>
#include <QString>
#include <QVector>

// The highest voucher number of the account's month (days 1 to the month's
// last day) plus 1; 1 for the first entry of a month.
int NextVoucherNumber(const QString& unit, const QString& account, int year, int month);

// Receipts less payments over every row of the account.
qint64 AccountBalanceCents(const QString& unit, const QString& account);

// Whether the account's month is closed: its entries carry the closing mark.
bool MonthClosed(const QString& unit, const QString& account, int year, int month);

// The balance just before voucher `voucher` of the given month: the months
// before it, plus the month's vouchers below `voucher`.
qint64 BalanceBeforeCents(const QString& unit, const QString& account, int year, int month, int voucher);

// "借" when the balance after the entry is above 0, otherwise "贷".
QString DirectionFor(qint64 balanceCents);

// One entry of a month: its identity, number and receipts less payments.
struct MonthEntry {
    qint64 rowid;
    int voucher;
    qint64 netCents;
};
// The account's entries of a month, in voucher order.
QVector<MonthEntry> MonthEntries(const QString& unit, const QString& account, int year, int month);

// Whether every running balance of the account from the month's entry `from`
// on stays at or above 0 when that month holds entries with these amounts
// (receipts less payments, in voucher order) and the later months are as they
// are. Balances before `from` are not the write's doing and are not checked:
// a book that already dips below 0 still takes a receipt after the dip.
bool RunningBalancesHold(const QString& unit, const QString& account, int year, int month,
                         const QVector<qint64>& monthNets, int from);

// The check of each write, before it is made: true when no running balance of
// the account from the written entry on would fall below 0.
// A new entry after the month's last voucher.
bool AddKeepsBalances(const QString& unit, const QString& account, int year, int month, qint64 netCents);
// Entry `rowid` of that month with a new amount.
bool ChangeKeepsBalances(const QString& unit, const QString& account, int year, int month, qint64 rowid,
                         qint64 netCents);
// A new entry under voucher number `voucher`, the entries from it on moving up by one.
bool InsertKeepsBalances(const QString& unit, const QString& account, int year, int month, int voucher,
                         qint64 netCents);
// Entry `rowid` gone.
bool DeletionKeepsBalances(const QString& unit, const QString& account, qint64 rowid);

// Month closing: marks (or unmarks) every entry of the month, in every unit
// and account, as closed.
void MarkMonthClosed(int year, int month, bool closed);

// Lowers by 1 the voucher numbers above `voucher` in the account's month.
void CloseVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher);

// Raises by 1 the voucher numbers from `voucher` on in the account's month.
void OpenVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher);
