#pragma once
// Reads a printed report back: the report is written to PDF, and poppler's
// pdftotext gives every page's words with their boxes in millimetres.

#include "platform/Report.h"

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QtDebug>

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

// Writes the report to the file and reads it back.
inline QList<PrintedPage> PrintToPdf(Report& report, const QString& file)
{
    if (!report.writePdf(file))
        qWarning() << "cannot write" << file;
    return ReadPdf(file);
}
