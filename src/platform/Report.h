#pragma once
// A band report drawn with QPainter and measured in millimetres on A4.
//
// A report is a set of bands (title, page header, column header, detail,
// page footer, summary) holding texts and rules placed in millimetres from
// the band's top-left corner, which lies on the page's left margin. The
// detail band repeats once per row of its source (a Dataset, the rows of a
// work table read a window at a time, or a given number of times); it never
// splits: a row that does not fit above the page footer starts a new page.
// Pages are laid out first (row ranges only, so a book of 100,000 rows costs
// a few kilobytes; a detail band that cannot grow reads no row for it), then
// drawn on demand, onto a printer, a PDF file or the preview's page image:
// drawing a page reads only that page's rows.
//
// Band order on a page: page header, title (first page only), column header,
// the detail rows, the summary (after the last row), and the page footer at
// the bottom of the page's printable area.
//
// Example: the listing of voucher categories, page header and footer on every
// page, "第 3 - 1 页" at the bottom.
//
//   Report r;
//   r.setName(QStringLiteral("凭证分类"));
//   r.setMargins(10);                                   // A4 portrait by default
//   r.setDataset(DataModule1->SetFenLei);
//
//   ReportBand& head = r.pageHeader(10.6);
//   head.text(2.1, 2.1, 186.5, QStringLiteral("凭证分类")).size(14).bold().align(Qt::AlignHCenter);
//
//   ReportBand& titles = r.columnHeader(7.1);
//   titles.text(2.1, 1.3, 36.2, QStringLiteral("编号")).size(12).bold().align(Qt::AlignHCenter);
//   titles.hlines({0, 7.1}, 0.5, 187.9);               // from frame to frame
//   titles.vlines({0.5, 38.6, 100.0, 187.9});          // over the band's height
//
//   ReportBand& row = r.detail(7.1);
//   row.field(2.1, 1.3, 36.2, QStringLiteral("编号"));
//   row.field(40.2, 1.3, 59.5, QStringLiteral("分类名称")).wrap();
//   row.hline(7.1, 0.5, 187.9);
//   row.vlines({0.5, 38.6, 100.0, 187.9});
//
//   ReportBand& foot = r.pageFooter(10.6);
//   foot.text(78.3, 2.1, 0, QStringLiteral("第")).size(12).bold();
//   foot.pageCount(84.7, 2.1, 6.6).align(Qt::AlignHCenter);  // or a label the caller computes
//   foot.text(93.1, 2.1, 0, QStringLiteral("-"));
//   foot.pageNumber(97.4, 2.1, 6.6).align(Qt::AlignHCenter);
//   foot.text(105.8, 2.1, 0, QStringLiteral("页")).size(12).bold();
//
//   Preview(r);                                          // MsgBox.h
//
// Amounts: row.field(…, "借方").format("#,###,###,###0.00").blankWhenZero();
// totals:  r.summary(8).runningSum(59.3, 1.3, 34.1, "企业合计").align(Qt::AlignRight);
// a carried-forward figure: head.computed(…, [](const ReportContext& c) {
//              return FormatCents("#,###,###,###0.00", c.runningSum("借方")); });

#include <QPageLayout>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class Dataset;
class QPagedPaintDevice;
class QPainter;
class Report;
class SetTexts;

// The rows a report prints, read by position.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual int count() const = 0;
    // The position of a column, -1 when there is none.
    virtual int column(const QString& name) const = 0;
    virtual QVariant value(int row, int column) const = 0;
};

// What a computed text can ask about the place it is printed at.
class ReportContext {
public:
    int page() const { return m_page + 1; }  // 1-based
    int pageCount() const;                   // 0 while the report is being laid out
    bool lastPage() const;
    // The dataset row the band stands for: the row itself in the detail band,
    // the page's first row in the headers (the first row of the report in the
    // title), the page's last row in the footer, the last row in the summary;
    // -1 when there is no row.
    int row() const { return m_row; }
    // A column of that row; null without a dataset or row.
    QVariant value(const QString& column) const;
    // Sums in whole cents. pageSum: the rows of this page. runningSum: the
    // rows printed up to this place: before this page in the headers (the
    // carried-forward figure), up to and including the row in the detail band,
    // up to the page's last row in the footer, all rows in the summary.
    qint64 pageSum(const QString& column) const;
    qint64 runningSum(const QString& column) const;

private:
    friend class Report;
    const Report* m_report = nullptr;
    int m_page = 0;
    int m_row = -1;
    int m_sumEnd = 0;  // rows [0, m_sumEnd) make the running sum
};

// A text in a band: a label, a data cell, a sum, a page number or a computed
// text. Setters return the text itself, so that they chain.
class ReportText {
public:
    ReportText& size(double points);
    ReportText& family(const QString& family);
    // Bold: the font's bold face, or, for a face that has none (宋体 here),
    // the regular face with its outline stroked.
    ReportText& bold(bool on = true);
    ReportText& underline(bool on = true);
    // Qt::AlignLeft (default), Qt::AlignHCenter or Qt::AlignRight within the width.
    ReportText& align(Qt::Alignment horizontal);
    // Height of the cell in mm; by default one line, or down to the band's
    // bottom for a wrapping cell.
    ReportText& height(double mm);
    // Text wider than the cell: cut after the last character that fits whole
    // (the PDF's text holds what is printed), or drawn in a smaller font on
    // the same baseline until it fits. Otherwise it runs over the edges.
    ReportText& clip(bool on = true);
    ReportText& shrinkToFit(bool on = true);
    // Breaks the text into lines within the width and shows the lines that
    // fit whole above the cell's bottom; in a band that can grow, the band
    // grows to show every line.
    ReportText& wrap(bool on = true);
    // Numbers of a data cell or sum printed with a FormatFloat pattern
    // ("#,###,###,###0.00"). Sums use that pattern unless told otherwise.
    ReportText& format(const QString& pattern);
    // A value that would print as zero prints nothing.
    ReportText& blankWhenZero(bool on = true);

    // The text of a label; may be changed until the report is drawn.
    ReportText& setText(const QString& text);
    QString text() const { return m_text; }

private:
    friend class Report;
    friend class ReportBand;
    enum class Kind { Label, Field, PageSum, RunningSum, PageNumber, PageCount, Computed };
    ReportText(Kind kind, double left, double top, double width, const QString& text);

    Kind m_kind;
    double m_left, m_top, m_width;
    double m_height = 0;
    QString m_text;  // the label's text, or the column of a field or sum
    QString m_family;
    double m_points = 0;  // 0: the report's default size
    bool m_bold = false, m_underline = false;
    Qt::Alignment m_align = Qt::AlignLeft;
    bool m_clip = false, m_shrink = false, m_wrap = false, m_blankZero = false;
    QString m_pattern;
    std::function<QString(const ReportContext&)> m_compute;
};

// One text as a page prints it, for readers of the report's contents (the
// sheet export): where it stands, what it prints, and what it stands for.
struct ReportPrinted {
    enum Kind { Label, Field, Sum, Page, Computed };
    Kind kind = Label;
    double left = 0, top = 0, width = 0;  // mm in its band
    QString text;    // as printed, line breaks of the data kept
    QVariant value;  // a data cell's value
    QString column;  // a data cell's column
    qint64 cents = 0;  // a sum's cents
    bool bold = false;
    bool numberPattern = false;  // printed with a number pattern
    Qt::Alignment align = Qt::AlignLeft;
};

// The texts of one band as one page prints it.
struct ReportPrintedBand {
    enum Kind { Title, PageHeader, ColumnHeader, Detail, PageFooter, Summary };
    Kind kind = Detail;
    int page = 1;  // 1-based
    std::vector<ReportPrinted> texts;
};

class ReportBand {
public:
    double height() const { return m_height; }
    // Lets wrapping cells of a detail, title or summary band make it taller
    // for a row. What lies below the wrapping cells' top moves down with the
    // band's bottom; vertical rules that reach below that top stretch.
    ReportBand& canGrow(bool on = true);

    // Places are in mm from the band's top-left corner; a width of 0 means
    // as wide as the text (left-aligned, never cut).
    ReportText& text(double left, double top, double width, const QString& text);
    ReportText& field(double left, double top, double width, const QString& column);
    ReportText& pageSum(double left, double top, double width, const QString& column);
    // The sum of the rows printed up to this band (the report total in the
    // summary); see ReportContext::runningSum.
    ReportText& runningSum(double left, double top, double width, const QString& column);
    ReportText& pageNumber(double left, double top, double width);
    // The number of pages actually laid out.
    ReportText& pageCount(double left, double top, double width);
    ReportText& computed(double left, double top, double width,
                         std::function<QString(const ReportContext&)> text);

    // Rules, width in mm. hline: at height y from x1 to x2; vline: at x from
    // y1 to y2 (above the band's top when y1 < 0, up to the rule of the band
    // before it), or over the band's whole height. Their ends are square:
    // half the width past the end points, so that rules meeting at a corner
    // close it.
    void hline(double y, double x1, double x2, double width = kLineWidth);
    void hlines(std::initializer_list<double> ys, double x1, double x2, double width = kLineWidth);
    void vline(double x, double y1, double y2, double width = kLineWidth);
    void vlines(std::initializer_list<double> xs, double y1, double y2, double width = kLineWidth);
    void vlines(std::initializer_list<double> xs, double width = kLineWidth);
    void rect(double left, double top, double width, double height, double lineWidth = kLineWidth);

    static constexpr double kLineWidth = 0.2;

private:
    friend class Report;
    struct Rule {
        enum Shape { Line, Rect } shape;
        double x1, y1, x2, y2;  // Rect: left, top, right, bottom; y2 < 0: the band's bottom
        double width;
    };
    explicit ReportBand(double height) : m_height(height) {}
    ReportText& add(ReportText* text);

    double m_height;
    bool m_canGrow = false;
    std::vector<std::unique_ptr<ReportText>> m_texts;
    std::vector<Rule> m_rules;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Names the document: the preview's caption, the print job, the PDF's
    // title and its proposed file name.
    void setName(const QString& name) { m_name = name; }
    QString name() const { return m_name; }

    // Page set-up: A4, portrait unless told otherwise, margins in mm.
    void setOrientation(QPageLayout::Orientation orientation);
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setMargins(double all) { setMargins(all, all, all, all); }
    void setMargins(double left, double top, double right, double bottom);
    QSizeF paperSize() const;  // mm, in the orientation
    QSizeF bodySize() const;   // mm, inside the margins

    // The font of texts that name none: 宋体 11 pt.
    void setDefaultFont(const QString& family, double points);

    // Bands: calling again returns the same band with the new height.
    ReportBand& title(double height);         // first page only
    ReportBand& pageHeader(double height);    // every page
    ReportBand& columnHeader(double height);  // every page
    ReportBand& detail(double height);        // once per row
    ReportBand& pageFooter(double height);    // every page, at the bottom
    ReportBand& summary(double height);       // after the last row

    // The rows: those of the dataset (read by position, its cursor does not
    // move), those of a source that stays alive while the report is drawn,
    // or, when a count is given, that many (computed cells tell them apart by
    // ReportContext::row()).
    void setDataset(const Dataset* data);
    void setRows(const ReportRows* rows);
    const ReportRows* rows() const { return m_data; }  // nullptr with a count or nothing
    void setRowCount(int rows);
    int rowCount() const;

    // The preview's zoom in percent; FitWidth fits the page's width to the window.
    static constexpr int FitWidth = 0;
    void setPreviewZoom(int percent) { m_zoom = percent; }
    int previewZoom() const { return m_zoom; }

    // Lays the pages out and returns their number. Drawing lays out again
    // first, so texts changed meanwhile are taken into account.
    int layout();
    int pageCount() const { return int(m_pages.size()); }

    // Draws pages from..to (1-based, 0: the last) onto a printer or PDF
    // writer, setting its page to A4 in the report's orientation. A printer
    // whose dialog chose a page range prints that range when none is given.
    // False when the device cannot be painted on.
    bool render(QPagedPaintDevice* device, int from = 0, int to = 0);
    bool writePdf(const QString& fileName);
    // Draws one laid-out page (1-based) with the painter's origin at the
    // paper's top-left corner, at the resolution of the painter's device.
    void paintPage(QPainter& painter, int page) const;
    // Lays the report out and hands every band that pages from..to (1-based,
    // 0: the last) print to `visit`, in the order they are drawn; a page reads
    // only its own rows, as drawing it does.
    void visitPrinted(const std::function<void(const ReportPrintedBand&)>& visit, int from = 1, int to = 0);

private:
    friend class ReportContext;
    struct Page {
        int first = 0, end = 0;  // detail rows [first, end)
        bool summary = false;
    };
    enum Bands { Title, PageHeader, ColumnHeader, Detail, PageFooter, Summary, BandCount };

    ReportBand& band(Bands which, double height);
    const ReportBand* bandAt(Bands which) const { return m_bands[which].get(); }
    double heightOf(Bands which) const;
    double grownBy(const ReportBand& band, const ReportContext& context) const;
    ReportContext contextFor(int page, int row, int sumEnd) const;
    int dataRow(int position) const;
    int dataRows() const;
    QString textOf(const ReportText& text, const ReportContext& context) const;
    QVariant valueAt(int row, const QString& column) const;
    qint64 centsAt(int row, int column) const;
    int columnIndex(const QString& column) const;
    const std::vector<qint64>& pagePrefix(const QString& column) const;
    qint64 rowSum(const QString& column, int from, int to) const;
    void paintBand(QPainter& painter, const ReportBand& band, double top, double growth,
                   const ReportContext& context, int dpiY) const;

    QString m_name;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    double m_left = 10, m_top = 10, m_right = 10, m_bottom = 10;
    QString m_family;
    double m_points = 11;
    std::unique_ptr<ReportBand> m_bands[BandCount];
    const ReportRows* m_data = nullptr;
    std::unique_ptr<ReportRows> m_datasetRows;  // setDataset's view of its dataset
    int m_rowCount = -1;
    int m_zoom = 100;

    std::vector<Page> m_pages;
    bool m_laidOut = false;
    // Per summed column: the sum of the pages before each page, in cents.
    mutable std::vector<std::pair<QString, std::vector<qint64>>> m_prefix;
    std::unique_ptr<SetTexts> m_texts;  // the texts last set in lines, for their next use
};
