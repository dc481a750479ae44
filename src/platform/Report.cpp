#include "Report.h"

#include "Dataset.h"
#include "ReportTextSetting.h"

#include <QPageSize>
#include <algorithm>

// ---------------------------------------------------------------- report

Report::Report() : m_family(QStringLiteral("宋体")), m_texts(std::make_unique<SetTexts>()) {}
Report::~Report() = default;

void Report::setOrientation(QPageLayout::Orientation orientation)
{
    m_orientation = orientation;
}

void Report::setMargins(double left, double top, double right, double bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

QSizeF Report::paperSize() const
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return m_orientation == QPageLayout::Landscape ? a4.transposed() : a4;
}

QSizeF Report::bodySize() const
{
    const QSizeF paper = paperSize();
    return {paper.width() - m_left - m_right, paper.height() - m_top - m_bottom};
}

void Report::setDefaultFont(const QString& family, double points)
{
    m_family = family;
    m_points = points;
}

ReportBand& Report::band(Bands which, double height)
{
    if (!m_bands[which])
        m_bands[which].reset(new ReportBand(height));
    m_bands[which]->m_height = height;
    return *m_bands[which];
}

ReportBand& Report::title(double height) { return band(Title, height); }
ReportBand& Report::pageHeader(double height) { return band(PageHeader, height); }
ReportBand& Report::columnHeader(double height) { return band(ColumnHeader, height); }
ReportBand& Report::detail(double height) { return band(Detail, height); }
ReportBand& Report::pageFooter(double height) { return band(PageFooter, height); }
ReportBand& Report::summary(double height) { return band(Summary, height); }

double Report::heightOf(Bands which) const
{
    return m_bands[which] ? m_bands[which]->m_height : 0.0;
}

namespace {
// A dataset's rows as they are cached in it.
class DatasetRows : public ReportRows {
public:
    explicit DatasetRows(const Dataset* data) : m_data(data) {}
    int count() const override { return m_data->active() ? m_data->recordCount() : 0; }
    int column(const QString& name) const override { return m_data->fieldIndex(name); }
    QVariant value(int row, int column) const override { return m_data->valueAt(row, column); }

private:
    const Dataset* m_data;
};
}  // namespace

void Report::setDataset(const Dataset* data)
{
    m_datasetRows.reset(data ? new DatasetRows(data) : nullptr);
    m_data = m_datasetRows.get();
}

void Report::setRows(const ReportRows* rows)
{
    m_datasetRows.reset();
    m_data = rows;
}

void Report::setRowCount(int rows)
{
    m_rowCount = rows;
}

int Report::dataRows() const
{
    if (m_rowCount >= 0)
        return m_rowCount;
    return m_data ? m_data->count() : 0;
}

int Report::rowCount() const
{
    return dataRows();
}

int Report::dataRow(int position) const
{
    const int rows = dataRows();
    return rows == 0 ? -1 : std::clamp(position, 0, rows - 1);
}

ReportContext Report::contextFor(int page, int row, int sumEnd) const
{
    ReportContext c;
    c.m_report = this;
    c.m_page = page;
    c.m_row = row;
    c.m_sumEnd = sumEnd;
    return c;
}
void Report::visitPrinted(const std::function<void(const ReportPrintedBand&)>& visit, int from, int to)
{
    layout();
    const int pages = pageCount();
    from = std::clamp(from < 1 ? 1 : from, 1, pages);
    to = (to < 1 || to > pages) ? pages : std::max(to, from);
    using Kind = ReportText::Kind;
    auto show = [&](Bands which, int index, const ReportContext& context) {
        const ReportBand* band = m_bands[which].get();
        if (!band)
            return;
        static const ReportPrintedBand::Kind kinds[BandCount] = {
            ReportPrintedBand::Title,  ReportPrintedBand::PageHeader, ReportPrintedBand::ColumnHeader,
            ReportPrintedBand::Detail, ReportPrintedBand::PageFooter, ReportPrintedBand::Summary};
        ReportPrintedBand printed{kinds[which], index + 1, {}};
        printed.texts.reserve(band->m_texts.size());
        for (const auto& t : band->m_texts) {
            ReportPrinted p;
            p.left = t->m_left;
            p.top = t->m_top;
            p.width = t->m_width;
            p.bold = t->m_bold;
            p.align = t->m_align;
            p.numberPattern = !t->m_pattern.isEmpty();
            p.text = textOf(*t, context);
            switch (t->m_kind) {
            case Kind::Label: p.kind = ReportPrinted::Label; break;
            case Kind::Field:
                p.kind = ReportPrinted::Field;
                p.value = context.value(t->m_text);
                p.column = t->m_text;
                break;
            case Kind::PageSum:
            case Kind::RunningSum:
                p.kind = ReportPrinted::Sum;
                p.cents = t->m_kind == Kind::PageSum ? context.pageSum(t->m_text) : context.runningSum(t->m_text);
                break;
            case Kind::PageNumber:
            case Kind::PageCount: p.kind = ReportPrinted::Page; break;
            case Kind::Computed: p.kind = ReportPrinted::Computed; break;
            }
            printed.texts.push_back(std::move(p));
        }
        visit(printed);
    };
    // The order of paintPage.
    for (int pageNo = from; pageNo <= to; ++pageNo) {
        const int index = pageNo - 1;
        const Page& page = m_pages[index];
        const ReportContext head = contextFor(index, dataRow(page.first), page.first);
        show(PageHeader, index, head);
        if (index == 0)
            show(Title, index, contextFor(0, dataRow(0), 0));
        show(ColumnHeader, index, head);
        for (int row = page.first; row < page.end; ++row)
            show(Detail, index, contextFor(index, dataRow(row), row + 1));
        if (page.summary) {
            const int rows = m_pages.back().end;
            show(Summary, index, contextFor(index, dataRow(rows - 1), rows));
        }
        show(PageFooter, index, contextFor(index, dataRow(page.end - 1), page.end));
    }
}

