#include "ReportTextSetting.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstring>

namespace reporting {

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

namespace {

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

CellFont cellFont(const QString& family, double points, bool bold, bool underline, int dpiY)
{
    CellFont cell{paperFont(family, points, false, underline, dpiY)};
    cell.stroked = bold && lacksBoldFace(cell.font);
    cell.font.setBold(bold && !cell.stroked);
    return cell;
}

}  // namespace

DrawingFont drawingFont(const QString& family, double points, bool bold, bool underline, int dpiY, bool toPdf)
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

QString cellText(QString text, bool wraps)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), wraps ? QChar(QChar::LineSeparator) : QChar(QLatin1Char(' ')));
    return text;
}

}  // namespace reporting

using namespace reporting;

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

