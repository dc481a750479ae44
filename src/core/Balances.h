#pragma once
// An account's balance at a point of its history, from the month totals
// (日记帐月计) and as few of its rows as can be: as much to read in the
// tenth year of a book as in its first.

#include <QDate>
#include <QString>

// The balance at the end of the month before year/month, in whole cents.
qint64 BalanceBeforeMonthCents(const QString& unit, const QString& account, int year, int month);

// The balance before the first entry of `day`: the months before from their
// totals, then that month's entries before the day.
qint64 BalanceBeforeDayCents(const QString& unit, const QString& account, const QDate& day);
