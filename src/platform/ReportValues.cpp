// What a report's texts print: the values of their rows, the sums of pages
// and of the rows up to a place, and the numbers in their patterns.

#include "Report.h"

#include "Dataset.h"
#include "Format.h"

#include <algorithm>

namespace {

const char* const kAmountPattern = "#,###,###,###0.00";

// A text that may stand for a number: NULL, empty or non-numeric texts are not.
bool readNumber(const QVariant& value, double& number)
{
    if (value.isNull())
        return false;
    bool ok = false;
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString().trimmed();
        text.remove(QLatin1Char(','));
        number = text.toDouble(&ok);
        return ok && !text.isEmpty();
    }
    number = value.toDouble(&ok);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- context

int ReportContext::pageCount() const
{
    return m_report->m_laidOut ? m_report->pageCount() : 0;
}

bool ReportContext::lastPage() const
{
    return m_report->m_laidOut && m_page == m_report->pageCount() - 1;
}

QVariant ReportContext::value(const QString& column) const
{
    return m_report->valueAt(m_row, column);
}

qint64 ReportContext::pageSum(const QString& column) const
{
    if (!m_report->m_laidOut) {
        // Laying out: the page so far.
        const int first = m_report->m_pages.empty() ? 0 : m_report->m_pages.back().end;
        return m_report->rowSum(column, first, m_sumEnd);
    }
    const auto& prefix = m_report->pagePrefix(column);
    return prefix[m_page + 1] - prefix[m_page];
}

qint64 ReportContext::runningSum(const QString& column) const
{
    if (!m_report->m_laidOut)
        return m_report->rowSum(column, 0, m_sumEnd);
    const auto& prefix = m_report->pagePrefix(column);
    const int first = m_report->m_pages[m_page].first;
    return prefix[m_page] + m_report->rowSum(column, first, std::max(first, m_sumEnd));
}

// ---------------------------------------------------------------- report

int Report::columnIndex(const QString& column) const
{
    if (!m_data)
        return -1;
    const int pos = m_data->column(column);
    if (pos < 0)
        throw DbError(QStringLiteral("报表所用的列“%1”不在数据中").arg(column));
    return pos;
}

QVariant Report::valueAt(int row, const QString& column) const
{
    if (!m_data || row < 0)
        return {};
    return m_data->value(row, columnIndex(column));
}

qint64 Report::centsAt(int row, int column) const
{
    const QVariant value = m_data->value(row, column);
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return 0;
    double number = 0;
    if (!readNumber(value, number))
        throw DbError(QStringLiteral("报表合计的“%1”不是金额").arg(value.toString()));
    return ToCents(number);
}

qint64 Report::rowSum(const QString& column, int from, int to) const
{
    const int pos = columnIndex(column);
    if (pos < 0)
        return 0;
    qint64 sum = 0;
    for (int row = from; row < to; ++row)
        sum += centsAt(row, pos);
    return sum;
}

const std::vector<qint64>& Report::pagePrefix(const QString& column) const
{
    for (const auto& [name, prefix] : m_prefix)
        if (name == column)
            return prefix;
    std::vector<qint64> prefix(m_pages.size() + 1, 0);
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        prefix[i + 1] = prefix[i] + rowSum(column, m_pages[i].first, m_pages[i].end);
    m_prefix.emplace_back(column, std::move(prefix));
    return m_prefix.back().second;
}

QString Report::textOf(const ReportText& t, const ReportContext& context) const
{
    using Kind = ReportText::Kind;
    auto formatted = [&](const QVariant& value) -> QString {
        if (value.isNull())
            return {};
        double number = 0;
        const bool isNumber = readNumber(value, number);
        if (t.m_pattern.isEmpty()) {
            if (t.m_blankZero && isNumber && number == 0)
                return {};
            return value.toString();
        }
        if (!isNumber)
            return value.toString();  // a text that is no number prints as it is
        const QString text = FormatFloat(t.m_pattern, number);
        if (t.m_blankZero && text == FormatFloat(t.m_pattern, 0.0))
            return {};
        return text;
    };
    auto sum = [&](qint64 cents) {
        const QString pattern = t.m_pattern.isEmpty() ? QString::fromLatin1(kAmountPattern) : t.m_pattern;
        // From the whole cents: a sum beyond 2^53 cents has no exact double.
        const QString text = FormatCents(pattern, cents);
        return t.m_blankZero && text == FormatCents(pattern, 0) ? QString() : text;
    };
    switch (t.m_kind) {
    case Kind::Label:
        return t.m_text;
    case Kind::Field:
        return formatted(context.value(t.m_text));
    case Kind::PageSum:
        return sum(context.pageSum(t.m_text));
    case Kind::RunningSum:
        return sum(context.runningSum(t.m_text));
    case Kind::PageNumber:
        return QString::number(context.page());
    case Kind::PageCount:
        return QString::number(context.pageCount());
    case Kind::Computed:
        return t.m_compute ? t.m_compute(context) : QString();
    }
    return {};
}

