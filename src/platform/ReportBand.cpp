// The parts of a report's bands: their texts and rules, as the report's
// maker places them.

#include "Report.h"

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
