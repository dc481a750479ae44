#include "ReportSheet.h"

#include "Format.h"
#include "Report.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// Texts this close in height stand on one line; this close to a column's
// edges, in it.
constexpr double kSameLine = 1.0;
constexpr double kSlack = 1.0;

bool isWhole(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The cell a printed text makes in its column.
SheetCell cellOf(const ReportPrinted& p, int column)
{
    const bool right = p.align & Qt::AlignRight;
    qint64 cents = 0;
    QDate date;
    switch (p.kind) {
    case ReportPrinted::Sum:
        return SheetCell::amountCell(column, p.cents);
    case ReportPrinted::Field:
    case ReportPrinted::Computed: {
        if (p.value.typeId() == QMetaType::QDate && p.value.toDate().isValid())
            return SheetCell::dateCell(column, p.value.toDate());
        if ((p.numberPattern || right) && ReadAmountText(p.text, cents))
            return SheetCell::amountCell(column, cents);
        if (right && p.value.typeId() == QMetaType::Double)
            return SheetCell::amountCell(column, ToCents(p.value.toDouble()));
        if (IsDateColumn(p.column) && ReadDateText(p.text, date))
            return SheetCell::dateCell(column, date);
        static const QRegularExpression whole(QStringLiteral("^-?(0|[1-9]\\d{0,14})$"));
        if ((isWhole(p.value) || right) && whole.match(p.text).hasMatch())
            return SheetCell::numberCell(column, p.text.toDouble(), p.text);
        break;
    }
    case ReportPrinted::Label:
        if (ReadDateText(p.text, date))
            return SheetCell::dateCell(column, date);
        break;
    case ReportPrinted::Page:
        break;
    }
    return SheetCell::textCell(column, p.text, p.bold);
}

// The text a cell shows, for joining two texts of one column.
QString shown(const SheetCell& c)
{
    switch (c.kind) {
    case SheetCell::Amount: return FormatCents(QStringLiteral("0.00"), c.cents);
    case SheetCell::Date: return c.date.toString(QStringLiteral("yyyy-MM-dd"));
    default: return c.text;
    }
}
}  // namespace

ReportSheet::ReportSheet(Report& report) : m_report(report)
{
    // The columns: the detail band's texts as the first page prints them,
    // or the column titles of a report without lines.
    std::vector<Column> detail, titles;
    m_report.visitPrinted(
        [&](const ReportPrintedBand& band) {
            std::vector<Column>* into = band.kind == ReportPrintedBand::Detail ? &detail
                                        : band.kind == ReportPrintedBand::ColumnHeader ? &titles
                                                                                       : nullptr;
            if (!into || (into == &detail && !detail.empty()))
                return;
            for (const ReportPrinted& t : band.texts)
                if (t.width > 0)
                    into->push_back({t.left, t.left + t.width});
        },
        1, 1);
    m_columns = detail.empty() ? titles : detail;
    std::sort(m_columns.begin(), m_columns.end(), [](const Column& a, const Column& b) { return a.left < b.left; });
    // Two texts at one place make one column.
    std::vector<Column> distinct;
    for (const Column& c : m_columns)
        if (distinct.empty() || c.left > distinct.back().left + kSlack)
            distinct.push_back(c);
    m_columns = distinct;
}

QString ReportSheet::name() const
{
    return m_report.name().isEmpty() ? QStringLiteral("报表") : m_report.name();
}

int ReportSheet::columnAt(double left) const
{
    int column = 0;
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[i].left - kSlack <= left)
            column = i;
    return column;
}

void ReportSheet::emitBand(const ReportPrintedBand& band, bool pageBreak,
                           const std::function<void(const SheetLine&)>& sink)
{
    std::vector<const ReportPrinted*> texts;
    for (const ReportPrinted& t : band.texts)
        texts.push_back(&t);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const ReportPrinted* a, const ReportPrinted* b) { return a->top < b->top; });
    const bool body = band.kind == ReportPrintedBand::Detail || band.kind == ReportPrintedBand::Summary;
    for (std::size_t first = 0; first < texts.size();) {
        std::size_t end = first + 1;
        while (end < texts.size() && texts[end]->top - texts[first]->top < kSameLine)
            ++end;
        std::vector<const ReportPrinted*> line(texts.begin() + first, texts.begin() + end);
        first = end;
        std::stable_sort(line.begin(), line.end(),
                         [](const ReportPrinted* a, const ReportPrinted* b) { return a->left < b->left; });
        line.erase(std::remove_if(line.begin(), line.end(), [](const ReportPrinted* t) { return t->text.isEmpty(); }),
                   line.end());
        if (line.empty() && !body)
            continue;

        SheetLine out;
        out.pageBreak = pageBreak;
        pageBreak = false;
        if (body) {
            out.role = SheetLine::Body;
        } else {
            // One text across the columns (a report's name, its span): a title.
            const ReportPrinted& t = *line.front();
            const int column = columnAt(t.left);
            const bool spans = !m_columns.empty() && t.width > 0
                               && t.left + t.width > m_columns[column].right + kSlack && column + 1 < int(m_columns.size());
            if (line.size() == 1 && (spans || m_columns.empty())) {
                out.role = SheetLine::Title;
                out.cells.push_back(SheetCell::textCell(0, t.text, t.bold));
                sink(out);
                continue;
            }
            // Every text within its column's edges: the column titles.
            bool titles = band.kind == ReportPrintedBand::ColumnHeader;
            for (const ReportPrinted* p : line) {
                const Column& c = m_columns.empty() ? Column{0, 0} : m_columns[columnAt(p->left)];
                titles = titles && p->width > 0 && p->left + p->width <= c.right + kSlack;
            }
            out.role = titles ? SheetLine::Heading : SheetLine::Note;
        }
        for (const ReportPrinted* p : line) {
            SheetCell cell = cellOf(*p, columnAt(p->left));
            if (!out.cells.empty() && out.cells.back().column == cell.column) {
                SheetCell& joined = out.cells.back();
                joined = SheetCell::textCell(cell.column, shown(joined) + shown(cell), joined.bold || cell.bold);
            } else {
                out.cells.push_back(cell);
            }
        }
        sink(out);
    }
}

void ReportSheet::lines(const std::function<void(const SheetLine&)>& sink)
{
    int lastPage = 0;
    m_report.visitPrinted([&](const ReportPrintedBand& band) {
        const bool first = band.page == 1;
        const int pages = m_report.pageCount();  // laid out before the first band
        switch (band.kind) {
        case ReportPrintedBand::PageHeader:
        case ReportPrintedBand::ColumnHeader:
        case ReportPrintedBand::Title:
            if (first)
                emitBand(band, false, sink);
            break;
        case ReportPrintedBand::PageFooter:
            if (band.page == pages)
                emitBand(band, false, sink);
            break;
        case ReportPrintedBand::Detail:
        case ReportPrintedBand::Summary:
            emitBand(band, band.page != lastPage && band.page > 1, sink);
            lastPage = band.page;
            break;
        }
    });
}
