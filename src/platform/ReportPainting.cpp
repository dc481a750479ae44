// The report drawn: its pages onto a painter, a printer or a PDF file.

#include "Report.h"

#include "ReportTextSetting.h"

#include <QGlyphRun>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <algorithm>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace reporting;

namespace {

// The pen of a stroked bold outline, as a share of the font's size. Measured
// on UMing at 12 and 14 pt, 0.025 em prints 1.66 times the ink of the
// regular face (0.02 em: 1.5, 0.03 em: 1.75, which fills the small spaces
// of dense characters): a plain bold beside the thin regular strokes.
constexpr double kBoldStroke = 0.025;

// Qt's PDF writer compresses each page through buffers of a few hundred
// kilobytes, taken and freed page by page. With glibc's defaults the freed
// top of the heap goes back to the system at once and is faulted in again on
// the next page, which cost more than the compression itself. Keeping up to
// 16 MB of freed memory (and taking blocks below 4 MB from the heap) lets
// the pages reuse it; the peak stays what it was.
void keepFreedMemory()
{
#if defined(__GLIBC__)
    static const bool set = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)set;
#endif
}

}  // namespace

void Report::paintBand(QPainter& painter, const ReportBand& band, double top, double growth,
                       const ReportContext& context, int dpiY) const
{
    // Under a growing band's wrapping cells everything moves down with its bottom.
    double shiftFrom = std::numeric_limits<double>::infinity();
    if (growth > 0)
        for (const auto& t : band.m_texts)
            if (t->m_wrap)
                shiftFrom = std::min(shiftFrom, t->m_top);
    auto moved = [&](double y) { return y > shiftFrom + kEps ? y + growth : y; };
    const double bottom = band.m_height + growth;

    for (const auto& rule : band.m_rules) {
        // Square ends reach half the rule's width past its end points, so
        // that two rules meeting at a corner close it.
        QPen pen(Qt::black, rule.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double y1 = top + moved(rule.y1);
        const double y2 = top + (rule.y2 < 0 ? bottom : moved(rule.y2));
        if (rule.shape == ReportBand::Rule::Rect)
            painter.drawRect(QRectF(QPointF(rule.x1, y1), QPointF(rule.x2, y2)));
        else
            painter.drawLine(QPointF(rule.x1, y1), QPointF(rule.x2, y2));
    }

    painter.setPen(Qt::black);
    // A PDF (saved, or printed through the print system, which prints PDF)
    // takes Qt's own emboldening of a font without a bold face: the text is
    // written a second time, a hair to the right, marked as no text of its
    // own. The stroked outlines drawn on page images would make every page
    // seven times larger and the PDF three times slower to write.
    const bool toPdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    const QPaintDevice* measure = &measuringDevice();
    const int measureDpi = measure->logicalDpiY();
    // The band's texts are drawn in one scale, hundredths of a millimetre
    // from the band's corner, each at its own origin: a PDF writes the whole
    // state again on each change of the painter's transform.
    const QTransform base = painter.transform();
    painter.setTransform(QTransform(base).translate(0, top).scale(1 / kUnits, 1 / kUnits));
    for (const auto& t : band.m_texts) {
        const bool wraps = t->m_wrap && t->m_width > 0;
        QString text = cellText(textOf(*t, context), wraps);
        if (text.isEmpty())
            continue;
        const QString& family = t->m_family.isEmpty() ? m_family : t->m_family;
        double points = t->m_points > 0 ? t->m_points : m_points;
        const DrawingFont measured = drawingFont(family, points, t->m_bold, t->m_underline, measureDpi);
        double drop = 0;  // mm the text moves down
        if (t->m_shrink && !wraps && t->m_width > 0) {
            const double advance =
                m_texts->lines(text, measured.cell.font, measure, 0, false)->lineAt(0).naturalTextWidth() / kUnits;
            if (advance > t->m_width) {
                points *= t->m_width / advance * 0.995;
                // A smaller text keeps the baseline of the row, beside its
                // neighbours, rather than its top.
                drop = (measured.ascent - drawingFont(family, points, t->m_bold, t->m_underline, measureDpi).ascent) / kUnits;
            }
        }
        const double height = wraps ? (t->m_height > 0 ? t->m_height : band.m_height - t->m_top) + growth
                                    : (t->m_height > 0 ? t->m_height : measured.height / kUnits);

        const QPointF origin(t->m_left * kUnits, (moved(t->m_top) + drop) * kUnits);
        const CellFont cell = drawingFont(family, points, t->m_bold, t->m_underline, dpiY, toPdf).cell;
        const QPaintDevice* device = painter.device();
        const double width = t->m_width * kUnits;
        // A cut text keeps only the characters that fit whole, so that no
        // half character is printed and the PDF's text holds what is seen.
        if (t->m_clip && !wraps && t->m_width > 0)
            text = fittingStart(*m_texts, text, cell.font, device, width);
        const auto lines = m_texts->lines(text, cell.font, device, width, wraps);
        QPainterPath outline;
        for (int i = 0; i < lines->lineCount(); ++i) {
            QTextLine line = lines->lineAt(i);
            // A wrapping cell shows the lines that fit whole above its bottom.
            if (wraps && i > 0 && line.y() + line.height() > height * kUnits + kEps)
                break;
            double x = 0;
            if (t->m_width > 0 && (t->m_align & Qt::AlignRight))
                x = width - line.naturalTextWidth();
            else if (t->m_width > 0 && (t->m_align & Qt::AlignHCenter))
                x = (width - line.naturalTextWidth()) / 2;
            line.draw(&painter, origin + QPointF(x, 0));
            if (cell.stroked)
                for (const QGlyphRun& run : line.glyphRuns()) {
                    const QRawFont font = run.rawFont();
                    const QList<quint32> glyphs = run.glyphIndexes();
                    const QList<QPointF> at = run.positions();
                    for (int g = 0; g < glyphs.size(); ++g)
                        outline.addPath(font.pathForGlyph(glyphs[g]).translated(at[g] + origin + QPointF(x, 0)));
                }
        }
        if (!outline.isEmpty()) {
            const double em = cell.font.pointSizeF() * dpiY / 72.0;  // the font's size in the painter's units
            painter.strokePath(outline, QPen(Qt::black, kBoldStroke * em, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter.setTransform(base);
}

void Report::paintPage(QPainter& painter, int pageNo) const
{
    if (pageNo < 1 || pageNo > pageCount())
        return;
    const int index = pageNo - 1;
    const Page& page = m_pages[index];
    const int dpiX = painter.device()->logicalDpiX();
    const int dpiY = painter.device()->logicalDpiY();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(dpiX / 25.4, dpiY / 25.4);
    painter.translate(m_left, m_top);

    double y = 0;
    auto draw = [&](Bands which, const ReportContext& context, bool grows) {
        const ReportBand& band = *m_bands[which];
        const double growth = grows ? grownBy(band, context) : 0.0;
        paintBand(painter, band, y, growth, context, dpiY);
        y += band.m_height + growth;
    };
    const ReportContext head = contextFor(index, dataRow(page.first), page.first);
    if (m_bands[PageHeader])
        draw(PageHeader, head, false);
    if (index == 0 && m_bands[Title])
        draw(Title, contextFor(0, dataRow(0), 0), true);
    if (m_bands[ColumnHeader])
        draw(ColumnHeader, head, false);
    for (int row = page.first; row < page.end; ++row)
        draw(Detail, contextFor(index, dataRow(row), row + 1), true);
    if (page.summary) {
        const int rows = m_pages.back().end;
        draw(Summary, contextFor(index, dataRow(rows - 1), rows), true);
    }
    if (m_bands[PageFooter]) {
        y = bodySize().height() - heightOf(PageFooter);
        draw(PageFooter, contextFor(index, dataRow(page.end - 1), page.end), false);
    }
    painter.restore();
}
bool Report::render(QPagedPaintDevice* device, int from, int to)
{
    layout();
    auto* printer = dynamic_cast<QPrinter*>(device);
    if (printer) {
        if (from == 0 && printer->printRange() == QPrinter::PageRange) {
            from = printer->fromPage();
            to = printer->toPage();
        }
        printer->setFullPage(true);  // our margins, measured from the paper's edge
    }
    const QPageLayout wanted(QPageSize(QPageSize::A4), m_orientation, QMarginsF(), QPageLayout::Millimeter);
    if (!device->setPageLayout(wanted)) {
        // A printer that needs wider margins still takes the paper and orientation.
        device->setPageSize(QPageSize(QPageSize::A4));
        device->setPageOrientation(m_orientation);
    }
    const int pages = pageCount();
    from = std::clamp(from < 1 ? 1 : from, 1, pages);
    to = (to < 1 || to > pages) ? pages : std::max(to, from);

    keepFreedMemory();
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // Where the paper's corner lies for the painter: the device's own margins
    // (none on a full-page printer) are subtracted.
    QPointF corner;
    if (!printer) {
        const QRectF paint = device->pageLayout().paintRect(QPageLayout::Millimeter);
        corner = QPointF(-paint.left() * device->logicalDpiX() / 25.4, -paint.top() * device->logicalDpiY() / 25.4);
    }
    for (int page = from; page <= to; ++page) {
        if (page > from)
            device->newPage();
        painter.save();
        painter.translate(corner);
        paintPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

bool Report::writePdf(const QString& fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(m_name);
    writer.setCreator(QStringLiteral("松果簿"));
    return render(&writer);
}
