#pragma once
// The printed daily funds report: A4 upright, the span under the title, one
// ruled line per account under a heading of its currency, the currency's
// totals after its accounts; the unit, who made it (制表) and the day it was
// printed at the foot of every page.

#include "DailyFunds.h"
#include "platform/Report.h"

#include <QObject>
#include <QStringList>

// The report's lines as texts, as they print: a currency's heading, its
// accounts, its totals. Columns 科目, 昨日余额, 本日收入, 收入笔数, 本日支出,
// 支出笔数, 本日余额.
class DailyFundsLines : public ReportRows {
public:
    explicit DailyFundsLines(const QVector<DailyFundsCurrency>& currencies);
    int count() const override { return int(m_rows.size()); }
    int column(const QString& name) const override;
    QVariant value(int row, int column) const override;

    static const QStringList& columns();

private:
    QVector<QStringList> m_rows;
};

// What the report prints about itself.
struct DailyFundsHeadings {
    QString unit;
    QDate from;
    QDate to;
    QString operatorName;  // 制表
    QDate printed;         // 打印日期: the operation date, as on the journal book
};

// The span as the report and the window name it: one day, or "from 至 to".
QString SpanText(const QDate& from, const QDate& to);

class DailyFundsReport : public QObject {
    Q_OBJECT
public:
    explicit DailyFundsReport(QObject* parent = nullptr);

    Report report;

    // Binds the report to the lines and its headings; the lines must stay
    // alive while the report is drawn.
    void Bind(const DailyFundsLines& lines, const DailyFundsHeadings& headings);
    // Shows the lines in the preview (print, 保存为PDF); returns when it is closed.
    int Show(const DailyFundsLines& lines, const DailyFundsHeadings& headings);

private:
    ReportText* m_span;
    ReportText* m_unit;
    ReportText* m_operator;
    ReportText* m_printed;
};
