#pragma once
// The rules every journal row follows: voucher numbers counted from 1 within
// one unit, account, year and month; a balance (receipts less payments) that
// is never stored and never allowed below zero; the direction 方向 of the
// balance after an entry. Balances are computed exactly, in whole cents.

#include <QDate>
#include <QString>

// The highest voucher number of the account's month (days 1 to the month's
// last day) plus 1; 1 for the first entry of a month.
int NextVoucherNumber(const QString& unit, const QString& account, int year, int month);

// Receipts less payments over every row of the account.
qint64 AccountBalanceCents(const QString& unit, const QString& account);

// The balance just before voucher `voucher` of the given month: the rows dated
// before the month's first day, plus the month's vouchers below `voucher`.
qint64 BalanceBeforeCents(const QString& unit, const QString& account, int year, int month, int voucher);

// "借" when the balance after the entry is above 0, otherwise "贷".
QString DirectionFor(qint64 balanceCents);

// Whether the account's running balances (in the order year, month, voucher
// number) from the given row on, and its final balance, all stay at or above
// 0 once the row (identified by its rowid) is gone.
bool DeletionKeepsBalances(const QString& unit, const QString& account, qint64 rowid);

// Lowers by 1 the voucher numbers above `voucher` in the account's month.
void CloseVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher);

// Raises by 1 the voucher numbers from `voucher` on in the account's month.
void OpenVoucherGap(const QString& unit, const QString& account, int year, int month, int voucher);
