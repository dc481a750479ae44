#include "Report.h"

#include "Dataset.h"
#include "Format.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QCache>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Text is laid out in hundredths of a millimetre: at that scale a font is a
// few hundred units tall, so hinting cannot round its advances, and a line
// breaks at the same place on the preview, the printer and in a PDF.
constexpr double kUnits = 100.0;
constexpr double kEps = 1e-6;
const char* const kAmountPattern = "#,###,###,###0.00";

// A device of fixed resolution for measuring text while laying pages out.
const QImage& measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(47244);  // 1200 dpi
        image.setDotsPerMeterY(47244);
        return image;
    }();
    return device;
}

// A font whose size, on a device of dpiY, makes `points` points on paper
// once the painter draws in hundredths of a millimetre.
QFont paperFont(const QString& family, double points, bool bold, bool underline, int dpiY)
{
    QFont font(family);
    font.setPointSizeF(points * 25.4 * kUnits / dpiY);
    font.setBold(bold);
    font.setUnderline(underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// True when the font has no bold face of its own (AR PL UMing, the 宋体 on
// this system, has one weight only). Qt emboldens it by drawing the text
// twice in a PDF, but not at all on a page image at report sizes; on an
// image such a text is drawn once, in the regular face, with its outline
// stroked instead.
bool lacksBoldFace(const QFont& font)
{
    static QHash<QString, bool> known;
    const QString key = font.family();
    auto it = known.constFind(key);
    if (it == known.constEnd()) {
        QFont bold(font);
        bold.setBold(true);
        const QFontInfo info(bold);
        it = known.insert(key, QFontDatabase::weight(info.family(), info.styleName()) < QFont::DemiBold);
    }
    return *it;
}

// The font a text is set in, and whether its outline is to be stroked
// because the font has no bold face of its own.
struct CellFont {
    QFont font;
    bool stroked = false;
};

CellFont cellFont(const QString& family, double points, bool bold, bool underline, int dpiY)
{
    CellFont cell{paperFont(family, points, false, underline, dpiY)};
    cell.stroked = bold && lacksBoldFace(cell.font);
    cell.font.setBold(bold && !cell.stroked);
    return cell;
}

// The same, with its height and ascent on the measuring device, for drawing
// cell after cell: a report draws its thousands of cells in a few fonts, and
// making a font anew for each of them costs as much as setting its text.
// For a PDF a font without a bold face takes Qt's own emboldening.
struct DrawingFont {
    CellFont cell;
    double ascent;
    double height;
};

DrawingFont drawingFont(const QString& family, double points, bool bold, bool underline, int dpiY, bool toPdf = false)
{
    struct Known {
        QString family;
        double points;
        bool bold, underline;
        int dpiY;
        bool toPdf;
        DrawingFont font;
    };
    thread_local std::vector<Known> known;
    for (const Known& k : known)
        if (k.points == points && k.dpiY == dpiY && k.bold == bold && k.underline == underline && k.toPdf == toPdf &&
            k.family == family)
            return k.font;
    if (known.size() >= 256)  // shrunk texts bring sizes of their own
        known.clear();
    CellFont cell = cellFont(family, points, bold, underline, dpiY);
    if (cell.stroked && toPdf) {
        cell.stroked = false;
        cell.font.setBold(true);
    }
    const QFontMetricsF metrics(cellFont(family, points, bold, underline, measuringDevice().logicalDpiY()).font,
                                &measuringDevice());
    known.push_back({family, points, bold, underline, dpiY, toPdf, {std::move(cell), metrics.ascent(), metrics.height()}});
    return known.back().font;
}

// The pen of a stroked bold outline, as a share of the font's size. Measured
// on UMing at 12 and 14 pt, 0.025 em prints 1.66 times the ink of the
// regular face (0.02 em: 1.5, 0.03 em: 1.75, which fills the small spaces
// of dense characters): a plain bold beside the thin regular strokes.
constexpr double kBoldStroke = 0.025;

// The text as a cell shows it: a line break in the data breaks a wrapping
// cell's line, and is a space in a one-line cell.
QString cellText(QString text, bool wraps)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), wraps ? QChar(QChar::LineSeparator) : QChar(QLatin1Char(' ')));
    return text;
}

}  // namespace

// Texts set in lines on a device: broken within `width` when it wraps (in
// the painter's units), one line otherwise. The lines stand one under the
// other from y = 0, each at x = 0.
//
// Setting a text (shaping it with the font) costs more than drawing it, and
// a report sets the same texts again and again: its headings on every page,
// days, directions and summaries on many lines, and each text once to lay
// the pages out and once to draw it. So the texts last set are kept, and a
// layout returned stays valid until the next call.
class SetTexts {
public:
    const QTextLayout* lines(const QString& text, const QFont& font, const QPaintDevice* device, double width,
                             bool wraps);

private:
    // A report sets its texts in a handful of fonts on one or two devices:
    // each is known by its place here, which makes the key short and cheap
    // (a font's own key spells out all its properties, sizes as decimals).
    QChar placeOf(const QFont& font, const QPaintDevice* device);

    struct FontOnDevice {
        QFont font;
        const QPaintDevice* device;
        int dpiX, dpiY;
    };
    std::vector<FontOnDevice> m_fonts;
    QCache<QString, QTextLayout> m_kept{1024};  // a page and a half of a book's cells
};

QChar SetTexts::placeOf(const QFont& font, const QPaintDevice* device)
{
    const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    auto same = [&](const FontOnDevice& f) {
        return f.device == device && f.dpiX == dpiX && f.dpiY == dpiY && f.font == font;
    };
    auto it = std::find_if(m_fonts.begin(), m_fonts.end(), same);
    if (it == m_fonts.end()) {
        // Shrunk texts bring sizes of their own; past a few hundred the
        // places start again, and so do the texts kept under them.
        if (m_fonts.size() >= 256) {
            m_fonts.clear();
            m_kept.clear();
        }
        m_fonts.push_back({font, device, dpiX, dpiY});
        it = m_fonts.end() - 1;
    }
    return QChar(char16_t(it - m_fonts.begin()));
}

const QTextLayout* SetTexts::lines(const QString& text, const QFont& font, const QPaintDevice* device, double width,
                                   bool wraps)
{
    // The font's place, the width's bits (a wrapping text only) and the text.
    QString key;
    key.reserve(text.size() + 6);
    key.append(placeOf(font, device));
    quint64 bits = 0;
    if (wraps)
        std::memcpy(&bits, &width, sizeof bits);
    for (int i = 0; i < 4; ++i)
        key.append(QChar(char16_t(bits >> (16 * i))));
    key.append(QLatin1Char(wraps ? 'w' : '1'));
    key.append(text);
    if (const QTextLayout* layout = m_kept.object(key))
        return layout;
    auto layout = std::make_unique<QTextLayout>(text, font, const_cast<QPaintDevice*>(device));
    QTextOption option;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(wraps ? width : 1e9);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    const QTextLayout* set = layout.get();
    m_kept.insert(key, layout.release());
    return set;
}

namespace {

// The longest start of the text, in whole characters, that is no wider than
// `width` on the device; the text itself when it fits.
QString fittingStart(SetTexts& texts, const QString& text, const QFont& font, const QPaintDevice* device, double width)
{
    const QTextLine line = texts.lines(text, font, device, 0, false)->lineAt(0);
    if (line.naturalTextWidth() <= width)
        return text;
    // Ends of grapheme clusters: a character never loses its accent or its
    // second half of a surrogate pair.
    QTextBoundaryFinder ends(QTextBoundaryFinder::Grapheme, text);
    int fits = 0;
    for (int end = ends.toNextBoundary(); end > 0; end = ends.toNextBoundary()) {
        if (line.cursorToX(end) > width)
            break;
        fits = end;
    }
    return text.left(fits);
}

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

// ---------------------------------------------------------------- texts

ReportText::ReportText(Kind kind, double left, double top, double width, const QString& text)
    : m_kind(kind), m_left(left), m_top(top), m_width(width), m_text(text)
{
}

ReportText& ReportText::size(double points) { m_points = points; return *this; }
ReportText& ReportText::family(const QString& family) { m_family = family; return *this; }
ReportText& ReportText::bold(bool on) { m_bold = on; return *this; }
ReportText& ReportText::underline(bool on) { m_underline = on; return *this; }
ReportText& ReportText::align(Qt::Alignment horizontal) { m_align = horizontal & Qt::AlignHorizontal_Mask; return *this; }
ReportText& ReportText::height(double mm) { m_height = mm; return *this; }
ReportText& ReportText::clip(bool on) { m_clip = on; return *this; }
ReportText& ReportText::shrinkToFit(bool on) { m_shrink = on; return *this; }
ReportText& ReportText::wrap(bool on) { m_wrap = on; return *this; }
ReportText& ReportText::format(const QString& pattern) { m_pattern = pattern; return *this; }
ReportText& ReportText::blankWhenZero(bool on) { m_blankZero = on; return *this; }
ReportText& ReportText::setText(const QString& text) { m_text = text; return *this; }

// ---------------------------------------------------------------- bands

ReportBand& ReportBand::canGrow(bool on)
{
    m_canGrow = on;
    return *this;
}

ReportText& ReportBand::add(ReportText* text)
{
    m_texts.emplace_back(text);
    return *m_texts.back();
}

ReportText& ReportBand::text(double left, double top, double width, const QString& text)
{
    return add(new ReportText(ReportText::Kind::Label, left, top, width, text));
}

ReportText& ReportBand::field(double left, double top, double width, const QString& column)
{
    return add(new ReportText(ReportText::Kind::Field, left, top, width, column));
}

ReportText& ReportBand::pageSum(double left, double top, double width, const QString& column)
{
    return add(new ReportText(ReportText::Kind::PageSum, left, top, width, column));
}

ReportText& ReportBand::runningSum(double left, double top, double width, const QString& column)
{
    return add(new ReportText(ReportText::Kind::RunningSum, left, top, width, column));
}

ReportText& ReportBand::pageNumber(double left, double top, double width)
{
    return add(new ReportText(ReportText::Kind::PageNumber, left, top, width, QString()));
}

ReportText& ReportBand::pageCount(double left, double top, double width)
{
    return add(new ReportText(ReportText::Kind::PageCount, left, top, width, QString()));
}

ReportText& ReportBand::computed(double left, double top, double width,
                                 std::function<QString(const ReportContext&)> text)
{
    ReportText& t = add(new ReportText(ReportText::Kind::Computed, left, top, width, QString()));
    t.m_compute = std::move(text);
    return t;
}

void ReportBand::hline(double y, double x1, double x2, double width)
{
    m_rules.push_back({Rule::Line, x1, y, x2, y, width});
}

void ReportBand::hlines(std::initializer_list<double> ys, double x1, double x2, double width)
{
    for (double y : ys)
        hline(y, x1, x2, width);
}

void ReportBand::vline(double x, double y1, double y2, double width)
{
    m_rules.push_back({Rule::Line, x, y1, x, y2, width});
}

void ReportBand::vlines(std::initializer_list<double> xs, double y1, double y2, double width)
{
    for (double x : xs)
        vline(x, y1, y2, width);
}

void ReportBand::vlines(std::initializer_list<double> xs, double width)
{
    for (double x : xs)
        m_rules.push_back({Rule::Line, x, 0, x, -1, width});
}

void ReportBand::rect(double left, double top, double width, double height, double lineWidth)
{
    m_rules.push_back({Rule::Rect, left, top, left + width, top + height, lineWidth});
}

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
    // Each cell is drawn in its own place and scale, set outright rather
    // than saved and restored: a PDF writes its whole state again on each
    // restore.
    const QTransform base = painter.transform();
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

        painter.setTransform(QTransform(base).translate(t->m_left, top + moved(t->m_top) + drop).scale(1 / kUnits, 1 / kUnits));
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
            line.draw(&painter, QPointF(x, 0));
            if (cell.stroked)
                for (const QGlyphRun& run : line.glyphRuns()) {
                    const QRawFont font = run.rawFont();
                    const QList<quint32> glyphs = run.glyphIndexes();
                    const QList<QPointF> at = run.positions();
                    for (int g = 0; g < glyphs.size(); ++g)
                        outline.addPath(font.pathForGlyph(glyphs[g]).translated(at[g] + QPointF(x, 0)));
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
