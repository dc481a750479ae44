#include "DailyFundsReport.h"

#include "platform/Format.h"
#include "platform/MsgBox.h"

namespace {
const QString kPattern = QStringLiteral("#,###,###,##0.00");

// The seven columns between their rules; amounts and counts stand right and
// end 0.7 mm before the rule on their right, so that their digits stay clear of it.
const double kRules[] = {0.5, 40.5, 67.5, 94.5, 114.0, 141.0, 160.5, 189.5};

QString amount(qint64 cents) { return FormatCents(kPattern, cents); }
// Receipts and payments of nothing print nothing, as on the paper report.
QString amountOrBlank(qint64 cents) { return cents == 0 ? QString() : amount(cents); }
QString countOrBlank(qint64 count) { return count == 0 ? QString() : QString::number(count); }

QStringList figures(const QString& caption, const DailyFundsLine& line)
{
    return {caption,
            amount(line.openingCents),
            amountOrBlank(line.receiptCents),
            countOrBlank(line.receipts),
            amountOrBlank(line.paymentCents),
            countOrBlank(line.payments),
            amount(line.closingCents())};
}
}  // namespace

const QStringList& DailyFundsLines::columns()
{
    static const QStringList names{QStringLiteral("科目"),     QStringLiteral("昨日余额"), QStringLiteral("本日收入"),
                                   QStringLiteral("收入笔数"), QStringLiteral("本日支出"), QStringLiteral("支出笔数"),
                                   QStringLiteral("本日余额")};
    return names;
}

DailyFundsLines::DailyFundsLines(const QVector<DailyFundsCurrency>& currencies)
{
    for (const DailyFundsCurrency& c : currencies) {
        QStringList heading(columns().size());
        heading[0] = QStringLiteral("币种：") + (c.currency.isEmpty() ? QStringLiteral("（未填）") : c.currency);
        m_rows << heading;
        for (const DailyFundsLine& line : c.lines)
            m_rows << figures(line.account, line);
        m_rows << figures(QStringLiteral("合计"), c.total);
    }
}

int DailyFundsLines::column(const QString& name) const { return int(columns().indexOf(name)); }

QVariant DailyFundsLines::value(int row, int column) const { return m_rows.value(row).value(column); }

QString SpanText(const QDate& from, const QDate& to)
{
    const QString pattern = QStringLiteral("yyyy-MM-dd");
    return from == to ? from.toString(pattern) : from.toString(pattern) + QStringLiteral(" 至 ") + to.toString(pattern);
}

DailyFundsReport::DailyFundsReport(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DailyFundsReport"));
    Report& r = report;
    r.setName(QStringLiteral("资金日报表"));
    r.setMargins(10);
    r.setPreviewZoom(100);

    ReportBand& title = r.title(18);
    title.text(0.5, 1.5, 189, QStringLiteral("资金日报表")).size(18).bold().align(Qt::AlignHCenter);
    m_span = &title.text(0.5, 11, 189, QString()).size(12).align(Qt::AlignHCenter);

    ReportBand& head = r.columnHeader(8);
    ReportBand& row = r.detail(7);
    const QStringList& names = DailyFundsLines::columns();
    for (int c = 0; c < names.size(); ++c) {
        const double left = kRules[c] + 1.2, width = kRules[c + 1] - kRules[c] - 1.9;
        head.text(left, 1.7, width, names[c]).bold().align(Qt::AlignHCenter);
        ReportText& cell = row.field(left, 1.1, width, names[c]);
        if (c == 0)
            cell.clip();  // a long name is cut at its column; a line never grows
        else
            cell.align(Qt::AlignRight).shrinkToFit();
    }
    head.hlines({0, 8}, kRules[0], kRules[7]);
    row.hline(7, kRules[0], kRules[7]);
    // A line's column rules run from the rule above it to the rule under it,
    // so that nothing hangs below the last line.
    for (double x : kRules) {
        head.vline(x, 0, 8);
        row.vline(x, 0, 7);
    }

    ReportBand& foot = r.pageFooter(8);
    foot.text(0.5, 2, 0, QStringLiteral("单位名称："));
    m_unit = &foot.text(21, 2, 70, QString()).clip();
    foot.text(95, 2, 0, QStringLiteral("制表："));
    m_operator = &foot.text(109, 2, 28, QString()).clip();
    foot.text(140, 2, 0, QStringLiteral("打印日期："));
    m_printed = &foot.text(161, 2, 28.5, QString());
}

void DailyFundsReport::Bind(const DailyFundsLines& lines, const DailyFundsHeadings& h)
{
    m_span->setText(QStringLiteral("日期：") + SpanText(h.from, h.to));
    m_unit->setText(h.unit);
    m_operator->setText(h.operatorName);
    m_printed->setText(h.printed.toString(QStringLiteral("yyyy-MM-dd")));
    report.setRows(&lines);
}

int DailyFundsReport::Show(const DailyFundsLines& lines, const DailyFundsHeadings& headings)
{
    Bind(lines, headings);
    const int result = Preview(report);
    report.setRows(nullptr);
    return result;
}
