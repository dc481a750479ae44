#include "core/ChineseCapitals.h"

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kPlaces = QStringLiteral(" 拾佰仟");  // within a group of four; the ones place has no unit
const QChar kZero = kDigits[0];

// 0 < n < 10 000: each digit with its place, a run of 0 between two digits
// as one 零, none after the last.
QString groupOfFour(qint64 n)
{
    QString text;
    bool zeroPending = false;
    for (int place = 3; place >= 0; --place) {
        qint64 power = 1;
        for (int i = 0; i < place; ++i)
            power *= 10;
        const int digit = int(n / power % 10);
        if (digit == 0) {
            zeroPending = !text.isEmpty();
            continue;
        }
        if (zeroPending)
            text += kZero;
        zeroPending = false;
        text += kDigits[digit];
        if (place > 0)
            text += kPlaces[place];
    }
    return text;
}

// The part below a 万 or 亿 written after it, with a 零 before it when a run
// of 0 stands between them. Where the rules let the 零 be written or not —
// the run ends in the 万 place (or is the 亿 place) and the 千 place after
// it is not 0 — none is written: 壹拾万柒仟, 壹亿玖仟.
QString below(qint64 low, int places, QString (*write)(qint64))
{
    if (low == 0)
        return {};
    qint64 top = 1;
    for (int i = 1; i < places; ++i)
        top *= 10;
    const bool runEndsAtWan = low < 10'000 && low >= 1'000;
    return (low < top && !runEndsAtWan ? QString(kZero) : QString()) + write(low);
}

QString upToYi(qint64 n)  // 0 < n < 10^8
{
    if (n < 10'000)
        return groupOfFour(n);
    return groupOfFour(n / 10'000) + QStringLiteral("万") + below(n % 10'000, 4, groupOfFour);
}

QString wholeYuan(qint64 n)  // 0 < n
{
    if (n < 100'000'000)
        return upToYi(n);
    return wholeYuan(n / 100'000'000) + QStringLiteral("亿") + below(n % 100'000'000, 8, upToYi);
}

// A day: 1 to 9, 10, 20 and 30 take a leading 零, so that nothing can be
// written before them.
QString dayOrMonth(int n)
{
    QString text;
    if (n < 10)
        return text + kZero + kDigits[n];
    if (n % 10 == 0)
        return text + kZero + kDigits[n / 10] + kPlaces[1];
    return text + kDigits[n / 10] + kPlaces[1] + kDigits[n % 10];
}

}  // namespace

QString AmountInCapitals(qint64 cents, QString* refusal, qint64 largestCents)
{
    auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return QString();
    };
    if (cents == 0)
        return refuse(QStringLiteral("金额为零，不能写成大写。"));
    if (cents < 0)
        return refuse(QStringLiteral("金额是负数，不能写成大写。"));
    if (cents > largestCents || cents > kLargestCapitalsCents)
        return refuse(QStringLiteral("金额超过%1元，不能写成大写。")
                          .arg(QString::number(qMin(largestCents, kLargestCapitalsCents) / 100)));
    if (refusal)
        refusal->clear();

    const qint64 yuan = cents / 100;
    const int jiao = int(cents / 10 % 10), fen = int(cents % 10);
    QString text = QStringLiteral("人民币");
    if (yuan > 0) {
        text += wholeYuan(yuan) + QStringLiteral("元");
        if (jiao == 0 && fen == 0)
            return text + QStringLiteral("整");
        // A 0 in the 元 place before 角, or a 0 角 before 分, is written as one 零.
        if (yuan % 10 == 0 || jiao == 0)
            text += kZero;
    }
    if (jiao != 0)
        text += kDigits[jiao] + QStringLiteral("角");
    if (fen != 0)
        text += kDigits[fen] + QStringLiteral("分");
    return text;
}

QStringList SmallWritingBoxes(qint64 cents, int boxes)
{
    if (cents <= 0 || boxes < 3)
        return {};
    // Below one 元 the 元 box still holds its 0: ¥0.05.
    const QString digits = QString::number(cents).rightJustified(3, QLatin1Char('0'));
    if (digits.size() > boxes)
        return {};
    QStringList cells;
    for (int i = 0; i <= boxes; ++i)
        cells << QString();
    const int first = boxes + 1 - int(digits.size());
    cells[first - 1] = QStringLiteral("¥");
    for (int i = 0; i < digits.size(); ++i)
        cells[first + i] = digits.at(i);
    return cells;
}

DateCapitals DateInCapitals(const QDate& date)
{
    DateCapitals d;
    for (const QChar c : QString::number(date.year()).rightJustified(4, QLatin1Char('0')))
        d.year += kDigits[c.digitValue()];
    // A month takes the 零 only where a figure could be put before it: 壹, 贰, 壹拾.
    const int m = date.month();
    d.month = m == 1 || m == 2 || m == 10 ? dayOrMonth(m) : dayOrMonth(m).mid(m < 10 ? 1 : 0);
    d.day = dayOrMonth(date.day());
    return d;
}
