#pragma once
// Number formats and exact money arithmetic.

#include <QString>
#include <QtGlobal>

// The value times 10^places, rounded half away from zero on its decimal value
// (15 significant digits), so that 2.675 rounds to 2.68 and 0.1 + 0.2 is 0.30.
qint64 ScaledRound(double value, int places);

// An amount in whole cents.
inline qint64 ToCents(double value) { return ScaledRound(value, 2); }
inline double FromCents(qint64 cents) { return double(cents) / 100.0; }

// Formats a number with a pattern such as "#,###,###,###0.00", "#,###,##0.00"
// or "#,###": thousands separators where the pattern has a comma, as many
// decimals as it has after the point, at least as many integer digits as it
// has zeros before the point, a leading minus sign. "#,###" of 0 is empty.
QString FormatFloat(const QString& pattern, double value);
