#pragma once
// Reads a printed report back: the report is written to PDF, and poppler's
// pdftotext gives every page's words with their boxes in millimetres.

#include "platform/Report.h"

#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QtDebug>
#include <algorithm>

struct PrintedWord {
    QString text;
    QRectF box;  // mm from the paper's top-left corner
};

struct PrintedPage {
    QString text;  // the words in reading order, separated by spaces
    QList<PrintedWord> words;

    const PrintedWord* find(const QString& word) const
    {
        for (const PrintedWord& w : words)
            if (w.text == word)
                return &w;
        return nullptr;
    }
    // The words whose centres lie inside a region (mm on the paper), in reading order.
    QStringList in(const QRectF& region) const
    {
        QStringList found;
        for (const PrintedWord& w : words)
            if (region.contains(w.box.center()))
                found << w.text;
        return found;
    }
    // The words on the line whose middle lies between top and bottom (mm), left to right.
    QStringList line(double top, double bottom) const { return in(QRectF(0, top, 1000, bottom - top)); }
};

// The amounts in a table (words such as -1,234.50 whose middle lies in the
// region, mm on the paper) that come closer than 0.5 mm to a column rule:
// `rules` are the rules' middles in mm from the paper's left edge, each
// 0.2 mm wide. Empty when every amount keeps clear.
inline QStringList AmountsTouchingRules(const PrintedPage& page, const QRectF& table, QList<double> rules)
{
    static const QRegularExpression amount(QStringLiteral("^-?[\\d,]+\\.\\d\\d$"));
    std::sort(rules.begin(), rules.end());
    QStringList touching;
    for (const PrintedWord& w : page.words) {
        if (!table.contains(w.box.center()) || !amount.match(w.text).hasMatch())
            continue;
        const double middle = w.box.center().x();
        const auto right = std::upper_bound(rules.cbegin(), rules.cend(), middle);
        const double leftRule = right == rules.cbegin() ? -1e9 : *(right - 1);
        const double rightRule = right == rules.cend() ? 1e9 : *right;
        if (w.box.left() < leftRule + 0.1 + 0.5 || w.box.right() > rightRule - 0.1 - 0.5)
            touching << QStringLiteral("%1 at %2 to %3 mm").arg(w.text).arg(w.box.left()).arg(w.box.right());
    }
    return touching;
}

inline bool HavePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

#define REQUIRE_PDFTOTEXT()                                                                                 \
    if (!HavePdfToText())                                                                                   \
    QSKIP("pdftotext (Debian package poppler-utils) is needed to read the printed pages back")

inline QList<PrintedPage> ReadPdf(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        qWarning() << "pdftotext" << file << p.readAllStandardError();
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageRx(QStringLiteral("<page[^>]*>(.*?)</page>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordRx(QStringLiteral(
        R"rx(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>)rx"));
    constexpr double kPtToMm = 25.4 / 72.0;
    QList<PrintedPage> pages;
    for (auto pm = pageRx.globalMatch(html); pm.hasNext();) {
        const QString body = pm.next().captured(1);
        PrintedPage page;
        QStringList texts;
        for (auto wm = wordRx.globalMatch(body); wm.hasNext();) {
            const auto w = wm.next();
            QString text = w.captured(5);
            text.replace(QLatin1String("&lt;"), QLatin1String("<"));
            text.replace(QLatin1String("&gt;"), QLatin1String(">"));
            text.replace(QLatin1String("&quot;"), QLatin1String("\""));
            text.replace(QLatin1String("&amp;"), QLatin1String("&"));
            const QRectF box(QPointF(w.captured(1).toDouble() * kPtToMm, w.captured(2).toDouble() * kPtToMm),
                             QPointF(w.captured(3).toDouble() * kPtToMm, w.captured(4).toDouble() * kPtToMm));
            page.words << PrintedWord{text, box};
            texts << text;
        }
        page.text = texts.join(QLatin1Char(' '));
        pages << page;
    }
    return pages;
}

// A page of a PDF drawn at `dpi` as a grey image, without smoothing.
inline QImage PageImage(const QString& pdf, int page, int dpi)
{
    const QString base = pdf + QStringLiteral("-%1").arg(page);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-aa"),
             QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), pdf,
             base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << "pdftoppm" << pdf << p.readAllStandardError();
    return QImage(base + QStringLiteral(".pgm"));
}

// The stretches of ink (from, to in mm on the paper) along a line of a page
// image: down the page at x from y1 to y2, or across it at y from x1 to x2.
// A rule 0.2 mm wide gives one stretch from end to end.
struct InkRun {
    double from, to;
};
inline QList<InkRun> InkAlong(const QImage& page, int dpi, Qt::Orientation along, double at, double from, double to)
{
    const double k = dpi / 25.4;
    const int fixed = qRound(at * k);
    QList<InkRun> runs;
    bool inRun = false;
    for (int i = qRound(from * k); i <= qRound(to * k); ++i) {
        // The pixel on the line or the one before it: a rule may fall between two.
        auto dark = [&](int d) {
            const QPoint p = along == Qt::Vertical ? QPoint(fixed - d, i) : QPoint(i, fixed - d);
            return page.valid(p) && qGray(page.pixel(p)) < 128;
        };
        const bool ink = dark(0) || dark(1);
        if (ink && !inRun)
            runs << InkRun{i / k, i / k};
        if (ink)
            runs.last().to = (i + 1) / k;
        inRun = ink;
    }
    return runs;
}

// The runs as text, "12.3-45.6 …", for messages.
inline QString Shown(const QList<InkRun>& runs)
{
    QStringList parts;
    for (const InkRun& r : runs)
        parts << QStringLiteral("%1-%2").arg(r.from, 0, 'f', 2).arg(r.to, 0, 'f', 2);
    return parts.join(QLatin1Char(' '));
}

// True when the ink is one stretch from `from` to `to`, give or take 0.15 mm.
inline bool OneRun(const QList<InkRun>& runs, double from, double to)
{
    return runs.size() == 1 && qAbs(runs[0].from - from) <= 0.15 && qAbs(runs[0].to - to) <= 0.15;
}

// Writes the report to the file and reads it back.
inline QList<PrintedPage> PrintToPdf(Report& report, const QString& file)
{
    if (!report.writePdf(file))
        qWarning() << "cannot write" << file;
    return ReadPdf(file);
}
