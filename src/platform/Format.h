#pragma once
// Number formats and exact money arithmetic.
//
// Every amount that reaches the books goes through StoredAmount(); every
// comparison or balance works in whole cents through ToCents(). Both round
// "on the decimal value": the double is first read as the decimal a person
// typed (15 significant digits), then rounded half away from zero, so that
// 2.675 gives 2.68 and 0.1 + 0.2 gives 0.30.

#include <QString>
#include <QVariant>
#include <QtGlobal>

// The value times 10^places, rounded half away from zero on its decimal value:
// its 15 significant digits as long as they reach the place rounded to (all
// amounts: 13 digits and cents), the exact value of the double beyond (large
// sums, where the cents need every digit the double holds).
// A result that does not fit in qint64, and inf or nan, throw DbError
// ("金额超出范围：" and the value).
qint64 ScaledRound(double value, int places);

// An amount in whole cents; exact for every finite value whose cents fit in
// qint64. inf, nan and larger values throw DbError ("金额超出范围：…").
qint64 ToCents(double value);
// A stored amount in whole cents: NULL or an empty text is 0; a text that is
// not a number throws DbError like an out-of-range value.
qint64 ToCents(const QVariant& stored);
inline double FromCents(qint64 cents) { return double(cents) / 100.0; }

// The stored values that ToCents takes to `cents`: every double from first
// to last, both included, and no other (ToCents never falls as the value
// rises). A statement that asks for a column between the two finds exactly
// the amounts that count and print as those cents. |cents| must stay within
// kAmountLimitCents.
struct CentsRange {
    double first;
    double last;
};
CentsRange AmountsOfCents(qint64 cents);

// The largest amount a field or the books take: 13 digits before the point.
constexpr qint64 kAmountLimitCents = 1000000000000000LL;  // 10^13 in cents

// The value that is written for an amount: rounded half away from zero to
// whole cents (12.345 -> 12.35, -0.005 -> -0.01, -0 -> 0). inf, nan and
// magnitudes of 10^13 or more throw DbError("金额超出范围：" + the value).
double StoredAmount(double amount);

// The value as a person would read it back in a message: plain digits
// ("10000000000000", "12.345"), "inf", "-inf" or "nan".
QString ShownNumber(double value);

// Formats a number with a pattern such as "#,###,###,###0.00", "#,###,##0.00"
// or "#,###": thousands separators where the pattern has a comma, as many
// decimals as it has after the point, at least as many integer digits as it
// has zeros before the point, a leading minus sign (never "-0.00"). "#,###"
// of 0 is empty. Any finite value works, however large (the digits are worked
// out as text); inf and nan, which no field or stored amount can hold, give an
// empty text.
QString FormatFloat(const QString& pattern, double value);
// The same for an amount in whole cents, every digit exact however large the
// sum (a double holds the cents only up to 2^53, about 90 trillion yuan).
// A pattern of fewer than two decimals rounds the cents half away from zero.
QString FormatCents(const QString& pattern, qint64 cents);
