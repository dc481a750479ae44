#pragma once
// The daily funds report (资金日报表) of a unit over one day or a span of
// days: for every account its balance before the first day, the receipts and
// payments of the span with how many entries made them, and its balance after
// the last day; the accounts grouped by currency, each currency with its own
// totals (amounts of different currencies are never added together).
//
// An entry's day is its 年, 月 and 日, as the month totals count it. The
// balance before the span comes from the month totals (日记帐月计) of the
// months before the span's first month and the rows of that month before the
// first day; the span's figures from the rows of the span's months. So what
// the report costs grows with the span, and with the history only by its
// months (a row of month totals each), not by its entries. Every figure is in
// whole cents.

#include <QDate>
#include <QString>
#include <QVector>

struct DailyFundsLine {
    QString account;            // 科目名称; on a currency's total line, empty
    QString cls;                // 分类: 现金, 基本户, 银行
    QString currency;           // 币种
    qint64 openingCents = 0;    // 昨日余额: the balance before the first day
    qint64 receiptCents = 0;    // 本日收入: the 借方 of the span
    qint64 receipts = 0;        // 收入笔数: the span's entries with a 借方
    qint64 paymentCents = 0;    // 本日支出: the 贷方 of the span
    qint64 payments = 0;        // 支出笔数: the span's entries with a 贷方
    // 本日余额: the balance after the last day.
    qint64 closingCents() const { return openingCents + receiptCents - paymentCents; }
};

// The accounts of one currency, in the report's order, and their totals.
struct DailyFundsCurrency {
    QString currency;
    QVector<DailyFundsLine> lines;
    DailyFundsLine total;
};

// The report of `unit` from `from` to `to`, both included (to >= from).
// Every account of the unit has its line, with or without entries in the
// span. Currencies: 人民币 first, then the others in Chinese order (an
// account without a currency last); within a currency 现金 accounts first,
// then 基本户, then 银行 (any other class after them), each in Chinese
// order of their names (pinyin).
QVector<DailyFundsCurrency> DailyFundsOf(const QString& unit, const QDate& from, const QDate& to);

// Whether name a comes before b in Chinese (pinyin) order; names that the
// order does not tell apart keep the order of their characters.
bool ChineseBefore(const QString& a, const QString& b);
