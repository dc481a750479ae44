#pragma once
// Amounts and dates written in Chinese capitals, as the banks' forms take
// them (cheques, 进账单, 电汇凭证): 零壹贰叁肆伍陆柒捌玖, 拾佰仟万亿, 元角分.

#include <QDate>
#include <QString>
#include <QStringList>

// The largest amount the capitals are written for: 13 digits before the
// point, as a money field takes it.
constexpr qint64 kLargestCapitalsCents = 999'999'999'999'999LL;

// "人民币" and the amount in capitals: 整 after 元 when neither 角 nor 分
// follows, none after 角 or 分; a run of 0 inside the amount written as one
// 零; where a 零 may be written or left out (a 0 in the 万 or 元 place), the
// form that writes none after 万 and 亿 and one after 元 (壹拾万柒仟元零伍角叁分).
// An amount of 0, a negative one and one above largestCents are refused:
// the result is empty and refusal, when given, says why.
QString AmountInCapitals(qint64 cents, QString* refusal = nullptr, qint64 largestCents = kLargestCapitalsCents);

// The small-writing boxes of a form, from its leftmost box (the highest
// place) to 分: one digit each, ¥ in the box before the first digit, the
// boxes before it empty. The list has one entry more than boxes at its
// front, which holds the ¥ when the amount fills every box and is empty
// otherwise. Empty for an amount of 0 or less or one the boxes cannot hold.
QStringList SmallWritingBoxes(qint64 cents, int boxes);

// 出票日期 in capitals: the year as four capital digits (贰零贰陆); the
// months 1, 2 and 10 take a leading 零 (零壹, 零贰, 零壹拾), 11 and 12 are
// 壹拾壹 and 壹拾贰; a day of 1 to 9, 10, 20 or 30 takes a leading 零
// (零玖, 零壹拾, 零贰拾), 11 to 19 are 壹拾壹 to 壹拾玖.
struct DateCapitals {
    QString year, month, day;
};
DateCapitals DateInCapitals(const QDate& date);
