#pragma once
// How a report sets its texts: the fonts it draws in, measured on one fixed
// device, and the texts last set in lines, kept for their next use. Shared by
// the report's layout and its painting; nothing outside the report uses it.

#include <QCache>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTextLayout>
#include <vector>

class QPaintDevice;

namespace reporting {

// Text is laid out in hundredths of a millimetre: at that scale a font is a
// few hundred units tall, so hinting cannot round its advances, and a line
// breaks at the same place on the preview, the printer and in a PDF.
constexpr double kUnits = 100.0;
constexpr double kEps = 1e-6;

// A device of fixed resolution for measuring text while laying pages out.
const QImage& measuringDevice();

// The font a text is set in, and whether its outline is to be stroked
// because the font has no bold face of its own.
struct CellFont {
    QFont font;
    bool stroked = false;
};

// The same, with its height and ascent on the measuring device, for drawing
// cell after cell: a report draws its thousands of cells in a few fonts, and
// making a font anew for each of them costs as much as setting its text.
// For a PDF a font without a bold face takes Qt's own emboldening.
struct DrawingFont {
    CellFont cell;
    double ascent;
    double height;
};

DrawingFont drawingFont(const QString& family, double points, bool bold, bool underline, int dpiY, bool toPdf = false);

// The text as a cell shows it: a line break in the data breaks a wrapping
// cell's line, and is a space in a one-line cell.
QString cellText(QString text, bool wraps);

}  // namespace reporting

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

// The longest start of the text, in whole characters, that is no wider than
// `width` on the device; the text itself when it fits.
QString fittingStart(SetTexts& texts, const QString& text, const QFont& font, const QPaintDevice* device, double width);
