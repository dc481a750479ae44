// The report laid out in pages: which rows each page holds, and how much
// taller the growing bands stand for their wrapped texts.

#include "Report.h"

#include "ReportTextSetting.h"

#include <algorithm>

using namespace reporting;

// How much taller the band must be for this context's wrapped texts.
double Report::grownBy(const ReportBand& band, const ReportContext& context) const
{
    if (!band.m_canGrow)
        return 0;
    const int dpi = measuringDevice().logicalDpiY();
    double growth = 0;
    for (const auto& t : band.m_texts) {
        if (!t->m_wrap || t->m_width <= 0)
            continue;
        const QString text = textOf(*t, context);
        if (text.isEmpty())
            continue;
        const DrawingFont font = drawingFont(t->m_family.isEmpty() ? m_family : t->m_family,
                                             t->m_points > 0 ? t->m_points : m_points, t->m_bold, t->m_underline, dpi);
        const double line = font.height / kUnits;
        const auto lines = m_texts->lines(cellText(text, true), font.cell.font, &measuringDevice(), t->m_width * kUnits, true);
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        const double wrapped = (last.y() + last.height()) / kUnits;
        const double box = t->m_height > 0 ? t->m_height : band.m_height - t->m_top;
        // Keep as much room under the last line as a single line had, up to
        // the room above the text.
        const double pad = std::clamp(box - line, 0.0, t->m_top);
        growth = std::max(growth, wrapped + pad - box);
    }
    return growth;
}

int Report::layout()
{
    m_pages.clear();
    m_prefix.clear();
    m_laidOut = false;

    // Every column the report names must be there, before anything is drawn.
    for (const auto& band : m_bands)
        if (band)
            for (const auto& t : band->m_texts)
                if (t->m_kind == ReportText::Kind::Field || t->m_kind == ReportText::Kind::PageSum
                    || t->m_kind == ReportText::Kind::RunningSum)
                    columnIndex(t->m_text);

    const double headers = heightOf(PageHeader) + heightOf(ColumnHeader);
    const double limit = bodySize().height() - heightOf(PageFooter);
    const int rows = m_bands[Detail] ? dataRows() : 0;

    Page page;
    double y = headers;
    if (m_bands[Title])
        y += heightOf(Title) + grownBy(*m_bands[Title], contextFor(0, dataRow(0), 0));

    // Something besides the headers on the page: a band that does not fit
    // goes to the next page. On a page of headers only it stays, cut at the
    // footer, rather than moving on forever.
    auto startPage = [&](int row) {
        m_pages.push_back(page);
        page = Page{row, row, false};
        y = headers;
    };
    for (int row = 0; row < rows; ++row) {
        auto height = [&] {
            const int index = int(m_pages.size());
            return heightOf(Detail) + grownBy(*m_bands[Detail], contextFor(index, dataRow(row), row + 1));
        };
        double h = height();
        if (y + h > limit + kEps && y > headers + kEps) {
            startPage(row);
            h = height();
        }
        page.end = row + 1;
        y += h;
    }
    if (m_bands[Summary]) {
        auto height = [&] {
            const int index = int(m_pages.size());
            return heightOf(Summary) + grownBy(*m_bands[Summary], contextFor(index, dataRow(rows - 1), rows));
        };
        if (y + height() > limit + kEps && y > headers + kEps)
            startPage(rows);
        page.summary = true;
    }
    m_pages.push_back(page);
    m_laidOut = true;
    // The sums of the report's own cells are added up page by page the first
    // time a page shows one (pagePrefix): a report whose first page has no sum
    // shows it without reading further.
    return pageCount();
}
