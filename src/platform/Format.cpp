#include "Format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

qint64 ScaledRound(double value, int places)
{
    if (value == 0.0)
        return 0;
    // 15 significant digits: d.dddddddddddddde[+-]x
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    char digits[16];
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    const int exponent = std::atoi(p + 1);
    // The number of digits left of the decimal point after scaling.
    const int k = exponent + 1 + places;
    qint64 result = 0;
    if (k < 0) {
        result = 0;
    } else if (k == 0) {
        result = digits[0] >= '5' ? 1 : 0;
    } else if (k >= n) {
        for (int i = 0; i < n; ++i)
            result = result * 10 + (digits[i] - '0');
        for (int i = n; i < k; ++i)
            result *= 10;
    } else {
        for (int i = 0; i < k; ++i)
            result = result * 10 + (digits[i] - '0');
        if (digits[k] >= '5')
            ++result;
    }
    return negative ? -result : result;
}

QString FormatFloat(const QString& pattern, double value)
{
    const int point = pattern.indexOf('.');
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int decimals = int(decPart.count('0') + decPart.count('#'));
    const int minIntDigits = int(intPart.count('0'));
    const bool thousands = intPart.contains(',');

    const qint64 scaled = ScaledRound(value, decimals);
    quint64 magnitude = scaled < 0 ? quint64(-scaled) : quint64(scaled);
    quint64 pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    const quint64 whole = magnitude / pow;
    const quint64 frac = magnitude % pow;

    QString digits = whole == 0 ? QString() : QString::number(whole);
    while (digits.size() < minIntDigits)
        digits.prepend('0');
    if (thousands)
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, ',');
    QString text = digits;
    if (decimals > 0)
        text += '.' + QString::number(frac).rightJustified(decimals, '0');
    if (scaled < 0)
        text.prepend('-');
    return text;
}
