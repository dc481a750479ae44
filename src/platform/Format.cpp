#include "Format.h"

#include "Dataset.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A decimal number as text: d1.d2d3... x 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // at least one digit, the first non-zero unless the value is 0
    int exponent = 0;
};

// The double in scientific notation with `precision` digits after the first,
// rounded by std::to_chars (exact, locale-free). Large enough a precision
// (767 is the longest exact expansion of a double) gives the exact value.
Decimal scientific(double magnitude, int precision)
{
    char buf[1100];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
    Decimal d;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    if (p < res.ptr)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, d.exponent);
    return d;
}

constexpr int kExactPrecision = 780;
constexpr int kBasisDigits = 15;

// Adds one unit in the last place of a digit string; true when it grew a digit.
bool increment(std::string& digits)
{
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// The decimal value the double stands for when it is rounded to `places`
// decimals: its 15 significant digits (rounded half away from zero on the
// exact value) while they reach that place, which is what a person typed;
// beyond, the exact value itself: in a sum of 14 or more integer digits every
// digit the double holds counts, and 15 digits would lose the cents.
Decimal decimalValue(double value, int places)
{
    const double magnitude = std::fabs(value);
    // 41 digits decide the rounding at the 16th unless they read 5000...0,
    // which may be an exact tie or a value just below or above one.
    Decimal d = scientific(magnitude, 40);
    if ((long long)d.exponent + 1 + places > kBasisDigits) {
        d = scientific(magnitude, kExactPrecision);
        d.negative = value < 0;
        return d;
    }
    bool ambiguous = d.digits[kBasisDigits] == '5';
    for (std::size_t i = kBasisDigits + 1; ambiguous && i < d.digits.size(); ++i)
        ambiguous = d.digits[i] == '0';
    if (ambiguous)
        d = scientific(magnitude, kExactPrecision);
    const bool up = d.digits[kBasisDigits] >= '5';
    d.digits.resize(kBasisDigits);
    if (up && increment(d.digits)) {
        d.digits.pop_back();
        ++d.exponent;
    }
    d.negative = value < 0;
    return d;
}

// |value| x 10^places rounded half away from zero on the decimal value, as a
// digit string without leading zeros ("0" for zero), and its sign.
struct Scaled {
    bool negative = false;
    std::string digits;
};

Scaled scaledDigits(double value, int places)
{
    Scaled s;
    if (value == 0.0) {
        s.digits = "0";
        return s;
    }
    const Decimal d = decimalValue(value, places);
    // Digits left of the decimal point after scaling.
    const long long k = (long long)d.exponent + 1 + places;
    const long long n = (long long)d.digits.size();
    if (k < 0) {
        s.digits = "0";
    } else if (k == 0) {
        s.digits = d.digits[0] >= '5' ? "1" : "0";
    } else if (k >= n) {
        s.digits = d.digits + std::string(std::size_t(k - n), '0');
    } else {
        s.digits = d.digits.substr(0, std::size_t(k));
        if (d.digits[std::size_t(k)] >= '5')
            increment(s.digits);
    }
    const auto nonZero = s.digits.find_first_not_of('0');
    s.digits = nonZero == std::string::npos ? std::string("0") : s.digits.substr(nonZero);
    s.negative = d.negative && s.digits != "0";
    return s;
}

[[noreturn]] void outOfRange(double value)
{
    throw DbError(QStringLiteral("金额超出范围：") + ShownNumber(value));
}

}  // namespace

QString ShownNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buf[64];
    // The shortest text that reads back as the same double; plain digits as
    // far as they stay readable.
    const auto fmt = std::fabs(value) < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    const auto res = std::to_chars(buf, buf + sizeof buf, value, fmt);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

qint64 ScaledRound(double value, int places)
{
    if (!std::isfinite(value))
        outOfRange(value);
    // Beyond 400 places every double is either 0 or far out of range, so the
    // clamp changes no result and keeps the digit string small.
    const Scaled s = scaledDigits(value, qBound(-400, places, 400));
    static const std::string kMax = "9223372036854775807";
    if (s.digits.size() > kMax.size() || (s.digits.size() == kMax.size() && s.digits > kMax))
        outOfRange(value);
    qint64 result = 0;
    for (char c : s.digits)
        result = result * 10 + (c - '0');
    return s.negative ? -result : result;
}

qint64 ToCents(double value) { return ScaledRound(value, 2); }

namespace {
// Doubles in their order as 64-bit integers: next to each other, one apart
// (+0 and -0 both 0).
qint64 orderOf(double value)
{
    qint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? std::numeric_limits<qint64>::min() - bits : bits;
}

double valueOf(qint64 order)
{
    const qint64 bits = order < 0 ? std::numeric_limits<qint64>::min() - order : order;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The first double from `below` (counting less) up to `atOrAbove` (counting
// enough) that counts enough: a bisection over the doubles between them.
template <class Enough>
double firstEnough(double below, double atOrAbove, Enough enough)
{
    qint64 lo = orderOf(below), hi = orderOf(atOrAbove);
    // The distance may exceed qint64 when the two lie either side of 0.
    while (quint64(hi) - quint64(lo) > 1) {
        const qint64 mid = qint64(quint64(lo) + (quint64(hi) - quint64(lo)) / 2);
        (enough(valueOf(mid)) ? hi : lo) = mid;
    }
    return valueOf(hi);
}
}  // namespace

CentsRange AmountsOfCents(qint64 cents)
{
    // One yuan either side lies well outside the cents' values at every
    // magnitude an amount may have, and well inside what ToCents takes.
    const double exact = FromCents(cents);
    const double first = firstEnough(exact - 1.0, exact, [cents](double v) { return ToCents(v) >= cents; });
    const double above = firstEnough(exact, exact + 1.0, [cents](double v) { return ToCents(v) > cents; });
    return {first, std::nextafter(above, -std::numeric_limits<double>::infinity())};
}

qint64 ToCents(const QVariant& stored)
{
    if (stored.isNull())
        return 0;
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("金额超出范围：") + text);
        return ToCents(value);
    }
    return ToCents(stored.toDouble());
}

double StoredAmount(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e13)
        outOfRange(amount);
    const qint64 cents = ToCents(amount);
    // 9999999999999.996 is below 10^13 but rounds to it.
    if (cents >= kAmountLimitCents || cents <= -kAmountLimitCents)
        outOfRange(amount);
    // 0 and not -0: a stored amount is compared and shown as text.
    return cents == 0 ? 0.0 : FromCents(cents);
}

namespace {

// The pattern's parts: decimals after the point, zeros before it, and whether
// it groups thousands.
struct Pattern {
    int decimals = 0;
    int minIntDigits = 0;
    bool thousands = false;
};

Pattern parsePattern(const QString& pattern)
{
    const int point = int(pattern.indexOf('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    return {int(decPart.count('0') + decPart.count('#')), int(intPart.count('0')), intPart.contains(',')};
}

// The text of a value already scaled to the pattern's decimals.
QString patterned(const Pattern& p, const Scaled& scaled)
{
    const std::size_t decimals = std::size_t(p.decimals);
    std::string whole = scaled.digits.size() > decimals ? scaled.digits.substr(0, scaled.digits.size() - decimals)
                                                        : std::string();
    std::string frac = scaled.digits.size() > decimals ? scaled.digits.substr(scaled.digits.size() - decimals)
                                                       : std::string(decimals - scaled.digits.size(), '0') + scaled.digits;
    if (whole.find_first_not_of('0') == std::string::npos)
        whole.clear();  // a zero integer part shows only the pattern's zeros

    QString digits = QString::fromLatin1(whole.data(), int(whole.size()));
    while (digits.size() < p.minIntDigits)
        digits.prepend('0');
    if (p.thousands)
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, ',');
    QString text = digits;
    if (p.decimals > 0)
        text += '.' + QString::fromLatin1(frac.data(), int(frac.size()));
    if (scaled.negative)
        text.prepend('-');
    return text;
}

}  // namespace

QString FormatFloat(const QString& pattern, double value)
{
    if (!std::isfinite(value))
        return {};
    const Pattern p = parsePattern(pattern);
    return patterned(p, scaledDigits(value, p.decimals));
}

QString FormatCents(const QString& pattern, qint64 cents)
{
    // A report formats every amount of every line with the same pattern.
    thread_local QString lastPattern;
    thread_local Pattern p;
    if (pattern != lastPattern || lastPattern.isNull()) {
        p = parsePattern(pattern);
        lastPattern = pattern;
    }
    // The magnitude as unsigned, so that the most negative value has one too.
    unsigned long long magnitude = cents < 0 ? 0 - (unsigned long long)cents : (unsigned long long)cents;
    if (p.decimals == 2) {
        // Whole cents in the pattern's own decimals: written straight, from
        // the last digit to the first.
        char text[48];
        char* at = text + sizeof text;
        const unsigned long long hundredths = magnitude % 100;
        *--at = char('0' + hundredths % 10);
        *--at = char('0' + hundredths / 10);
        *--at = '.';
        unsigned long long whole = magnitude / 100;
        int written = 0;
        while (whole > 0 || written < p.minIntDigits) {
            if (p.thousands && written > 0 && written % 3 == 0)
                *--at = ',';
            *--at = char('0' + whole % 10);
            whole /= 10;
            ++written;
        }
        if (cents < 0)
            *--at = '-';
        return QString::fromLatin1(at, int(text + sizeof text - at));
    }
    std::string digits;
    if (p.decimals > 2) {
        digits = std::to_string(magnitude) + std::string(std::size_t(p.decimals - 2), '0');
    } else {
        // Fewer decimals than cents: rounded half away from zero on the cents.
        const unsigned long long unit = p.decimals == 1 ? 10 : 100;
        const unsigned long long rest = magnitude % unit;
        magnitude = magnitude / unit + (rest * 2 >= unit ? 1 : 0);
        digits = std::to_string(magnitude);
    }
    Scaled s;
    s.digits = digits.find_first_not_of('0') == std::string::npos ? std::string("0") : digits;
    s.negative = cents < 0 && s.digits != "0";
    return patterned(p, s);
}
