// The report engine, judged by what lands on paper: reports are written to
// PDF and read back with poppler's pdftotext (text and word boxes) and
// pdftoppm (page images at a known resolution).

#include "PrintedPages.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"
#include "platform/TableRows.h"
#include "shell/Startup.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The shared connection of the test program. An in-memory SQLite database belongs to the one
// connection that opened it, so the fixtures and the objects under test must go through this name;
// a second connection would see an empty database.
const QString kConnection = QStringLiteral("report-test");
// A point is 1/72 inch, so 22 pt come to 22 × 25.4 / 72 = 7.76 mm.
constexpr double kPtToMm = 25.4 / 72.0;

// findExecutable gives an empty path for a program that is not on the PATH; one of the two missing
// is enough to skip.
bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// A macro because QSKIP leaves the function it is written in. Inside a helper function it would
// leave only the helper, and the test would run on.
#define REQUIRE_POPPLER()                                                                       \
    if (!havePoppler())                                                                         \
        QSKIP("pdftotext and pdftoppm (Debian package poppler-utils) are needed to read the "   \
              "printed pages back")

// Runs a program to its end and hands back its standard output. A failure or a run over 60 seconds
// gives a warning, not a failed test, so the caller has to check the output or the file it
// expected.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << arguments << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// The words matching a pattern, in reading order.
QStringList matching(const PrintedPage& page, const QString& pattern)
{
    // The anchors and the group make the pattern cover the whole word, alternatives included:
    // "R\d{4}" finds R0012 but not R00012.
    const QRegularExpression rx(QStringLiteral("^(%1)$").arg(pattern));
    QStringList found;
    for (const PrintedWord& w : page.words)
        if (rx.match(w.text).hasMatch())
            found << w.text;
    return found;
}

// A region of a page (mm on the paper) as a grey image at `dpi`.
QImage pageImage(const QString& pdf, int page, int dpi, const QRectF& region)
{
    const QString base = pdf + QStringLiteral("-page");
    // Pixels per millimetre: 300 dpi give 11.81, so a 210 mm page is 2480 pixels wide.
    const double k = dpi / 25.4;
    // Smoothing is switched off for text and for lines, so an edge is either dark or light and the
    // threshold of 128 used on these images cuts sharply. The crop is given in pixels, so position
    // 0, 0 of the image is the top left of the region, not of the paper. With -singlefile no page
    // number is added to the output name, which makes the name predictable.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-aa"), QStringLiteral("no"),
         QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"),
         QString::number(qRound(region.left() * k)), QStringLiteral("-y"), QString::number(qRound(region.top() * k)),
         QStringLiteral("-W"), QString::number(qRound(region.width() * k)), QStringLiteral("-H"),
         QString::number(qRound(region.height() * k)), QStringLiteral("-singlefile"), pdf, base});
    // The image is null when the file cannot be read; the tests check isNull() before they measure
    // anything.
    return QImage(base + QStringLiteral(".pgm"));
}

// The bounding box of the dark pixels inside a region (pixels).
QRect inkIn(const QImage& image, const QRect& region)
{
    // Starts as a null rectangle. Uniting that with the first dark pixel gives just that pixel, so
    // a region without ink comes back empty instead of stretching from 0, 0.
    QRect ink;
    // pixel() needs coordinates inside the image. A region wholly outside leaves an empty
    // rectangle, and the loops do not run.
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Rounds outwards to whole pixels, so the result covers the region: a left edge of 40.6 mm at 150
// dpi is 239.76 and becomes pixel 239. Regions meant to leave out a neighbour therefore need a
// little slack.
QRect mmToPixels(const QRectF& mm, int dpi)
{
    const double k = dpi / 25.4;
    return QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k).toAlignedRect();
}

// A query over rows of (编号, 摘要, 借方, 贷方), in 编号 order.
std::unique_ptr<Dataset> makeRows(const QList<QVariantList>& rows)
{
    // Dropping the table first lets each test, and each data row of a test, begin with its own
    // rows.
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    QSqlQuery q(db);
    q.exec(QStringLiteral("drop table if exists 行"));
    q.exec(QStringLiteral("create table 行 (编号 INTEGER, 摘要 TEXT, 借方 REAL, 贷方 REAL)"));
    // One transaction around the inserts spares a commit for each row; the statement is prepared
    // once and bound anew for every row.
    db.transaction();
    q.prepare(QStringLiteral("insert into 行 (编号, 摘要, 借方, 贷方) values (?, ?, ?, ?)"));
    for (const QVariantList& row : rows) {
        // value() gives an invalid variant past the end of a list, so a row shorter than four
        // entries leaves its last columns NULL.
        for (int i = 0; i < 4; ++i)
            q.bindValue(i, row.value(i));
        // QVERIFY returns without a value and so cannot stand in a function that returns a
        // dataset. A wrong fixture would make the checks that follow meaningless, so the program
        // stops here.
        if (!q.exec())
            qFatal("cannot insert a test row");
    }
    db.commit();
    // The caller owns the dataset, while the report is given a bare pointer. The tests therefore
    // declare the dataset before the report, so that it is destroyed after it.
    auto ds = std::make_unique<Dataset>(QStringLiteral("行"));
    ds->setConnectionName(kConnection);
    ds->setSql(QStringLiteral("select * from 行 order by 编号"));
    ds->open();
    return ds;
}

// Row i carries i both as 编号 and in its text, padded to three digits: 条目001, 条目002. A test can
// tell from the printed words which rows a page holds. The two amount columns stay NULL.
std::unique_ptr<Dataset> numberedRows(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows << QVariantList{i, QStringLiteral("条目%1").arg(i, 3, 10, QLatin1Char('0')), QVariant(), QVariant()};
    return makeRows(rows);
}

// The footer of the listings: 第 <pages> - <page> 页.
void pageOfPages(ReportBand& footer)
{
    // Five cells make up one line. The two numbers are centred in cells of 6.6 mm, so they stay in
    // the middle of their gaps whether they have one digit or four.
    footer.text(78.3, 2.1, 0, QStringLiteral("第")).size(12).bold();
    footer.pageCount(84.7, 2.1, 6.6).align(Qt::AlignHCenter);
    footer.text(93.1, 2.1, 0, QStringLiteral("-"));
    footer.pageNumber(97.4, 2.1, 6.6).align(Qt::AlignHCenter);
    footer.text(105.8, 2.1, 0, QStringLiteral("页")).size(12).bold();
}

// The total comes first: pageLabel(3, 2) matches "第 3 - 2 页". The parts are separate cells on
// paper, so the text read back may or may not have spaces between them.
QRegularExpression pageLabel(int pages, int page)
{
    return QRegularExpression(QStringLiteral("第\\s*%1\\s*-\\s*%2\\s*页").arg(pages).arg(page));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and calls a test once for each
// row of its _data function. initTestCase runs once before them, cleanup after each call, even a
// failed one. The tests share the database connection and the temporary directory; each builds its
// own report.
class TestReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void bandsStandOnTheirPages();
    void detailRowsNeverSplit_data();
    void detailRowsNeverSplit();
    void sumsAreExactCents_data();
    void sumsAreExactCents();
    void dataCellsPrintTheirValues_data();
    void dataCellsPrintTheirValues();
    void titleBandReadsTheFirstRow();
    void textStandsWhereItIsPlaced();
    void rulesStandWhereTheyArePlaced();
    void fontSizesHoldOnPaper_data();
    void fontSizesHoldOnPaper();
    void wrappedCellsGrowTheirBand();
    void longTextInANarrowCell_data();
    void longTextInANarrowCell();
    void chineseTextCopiesOut();
    void boldIsHeavierAndCopiesOut();
    void shrunkTextKeepsItsBaseline();
    void aHugeReportDrawsOnlyThePagesAskedFor();
    void tableRowsAreReadAWindowAtATime_data();
    void tableRowsAreReadAWindowAtATime();
    void previewSeamHandsTheReportToTheHandler();
    void previewShowsPagesPrintsAndSavesPdf();

private:
    // One file per name: the data rows of a test write over the PDF of the row before.
    QString pdfPath(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".pdf")); }
    // Writes the report and reads it straight back, so the checks see what the file holds and not
    // what the report believes it has drawn.
    QList<PrintedPage> print(Report& report, const QString& name) { return PrintToPdf(report, pdfPath(name)); }

    // Removed with the PDFs and page images in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Has to come before text is measured or drawn: the tests count on 宋体 being replaced by an
    // installed face, and chineseTextCopiesOut looks for that face in the PDF.
    InstallFontSubstitutions();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    // The database lives as long as the connection stays open, so it is opened once here and left
    // open for all the tests.
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
}

// The handlers are shared by the whole program, and those the tests install capture local
// variables by reference. Resetting them here, where a failed check cannot skip it, keeps a later
// test from calling into variables that no longer exist.
void TestReport::cleanup()
{
    SetPreviewHandler({});
    SetShowModalHandler({});
    SetSaveFileHandler({});
}

void TestReport::bandsStandOnTheirPages()
{
    REQUIRE_POPPLER();
    // A4 portrait, 10 mm margins: 277 mm of body. The first page holds the
    // title and 33 rows of 7.1 mm, the others 35; 80 rows make three pages.
    auto rows = numberedRows(80);
    Report r;
    r.setDataset(rows.get());
    r.pageHeader(10.6).text(2.1, 2.1, 186.5, QStringLiteral("凭证分类")).size(14).bold().align(Qt::AlignHCenter);
    r.title(10).text(2.1, 2, 186.5, QStringLiteral("只在首页的标题")).size(14).align(Qt::AlignHCenter);
    ReportBand& titles = r.columnHeader(7.1);
    titles.text(2.1, 1.3, 36.2, QStringLiteral("编号")).size(12).bold().align(Qt::AlignHCenter);
    titles.text(40.2, 1.3, 59.5, QStringLiteral("分类名称")).size(12).bold().align(Qt::AlignHCenter);
    ReportBand& row = r.detail(7.1);
    row.field(2.1, 1.3, 36.2, QStringLiteral("编号"));
    row.field(40.2, 1.3, 59.5, QStringLiteral("摘要"));
    // The rule lies on the lower edge of the band, at y = band height, and the upright lines run
    // the full height, so consecutive rows join into one grid.
    row.hline(7.1, 1.3, 188.6);
    row.vlines({0.5, 38.6, 100.0, 187.9});
    pageOfPages(r.pageFooter(10.6));
    r.summary(10).text(2.1, 2, 0, QStringLiteral("报表到此结束"));

    // 33 + 35 rows leave 12 for page 3. They take 85.2 of its 248.7 mm, so the 10 mm summary fits
    // below them and needs no fourth page.
    QCOMPARE(r.layout(), 3);
    const auto pages = print(r, QStringLiteral("bands"));
    QCOMPARE(pages.size(), 3);
    // Below zero means not measured yet: page 1 sets the height and the later pages are compared
    // with it.
    double footerTop = -1;
    for (int i = 0; i < pages.size(); ++i) {
        const PrintedPage& page = pages[i];
        QVERIFY2(page.text.contains(QStringLiteral("凭证分类")), qPrintable(page.text));
        QVERIFY(page.text.contains(QStringLiteral("分类名称")));
        QCOMPARE(page.text.contains(QStringLiteral("只在首页的标题")), i == 0);
        QCOMPARE(page.text.contains(QStringLiteral("报表到此结束")), i == 2);
        QVERIFY2(pageLabel(3, i + 1).match(page.text).hasMatch(), qPrintable(page.text));
        // The footer stands at the bottom of every page, the last one too.
        const PrintedWord* first = page.find(QStringLiteral("第"));
        QVERIFY(first);
        if (footerTop < 0)
            footerTop = first->box.top();
        QVERIFY(qAbs(first->box.top() - footerTop) < 0.05);
        // 297 − 10 − 10.6 = 276.4 mm is the upper edge of the footer band, with half a millimetre
        // of leeway. This holds even on page 3, where the rows end far above.
        QVERIFY(footerTop > 297 - 10 - 10.6 - 0.5);
    }
    // Page 1 must end with 033 and page 2 begin with 034, so no row is lost or printed twice where
    // the page turns.
    QCOMPARE(matching(pages[0], QStringLiteral("条目\\d+")).first(), QStringLiteral("条目001"));
    QCOMPARE(matching(pages[0], QStringLiteral("条目\\d+")).last(), QStringLiteral("条目033"));
    QCOMPARE(matching(pages[1], QStringLiteral("条目\\d+")).first(), QStringLiteral("条目034"));
    QCOMPARE(matching(pages[2], QStringLiteral("条目\\d+")).last(), QStringLiteral("条目080"));
}

void TestReport::detailRowsNeverSplit_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("header");  // page and column header together
    QTest::addColumn<double>("title");
    QTest::addColumn<double>("detail");
    QTest::addColumn<double>("footer");
    QTest::addColumn<int>("firstPage");  // rows
    // Kept apart from the first page because a title takes room on page 1 alone.
    QTest::addColumn<int>("laterPages");
    // 190 − 5.4 = 184.6 = 26 × 7.1: the 26th row just fits, the 27th starts page 2.
    QTest::newRow("26 rows of 7.1 mm fill the page exactly") << true << 5.4 << 0.0 << 7.1 << 0.0 << 26 << 26;
    // 190 − 27.12 − 6.28 = 156.6 mm: 26 lines of 5.95 mm, 27 would need 160.65.
    // 52.2 + 26 × 5.3 adds up to a hair over 190 in binary; the row still fits.
    QTest::newRow("26 rows of 5.3 mm, sums that round up") << true << 52.2 << 0.0 << 5.3 << 0.0 << 26 << 26;
    QTest::newRow("journal book: 26 lines a page") << true << 27.12 << 0.0 << 5.95 << 6.28 << 26 << 26;
    // 277 − 10.6 − 7.1 − 10.6 = 248.7 mm: 35 rows of 7.1 mm.
    QTest::newRow("listing: 35 rows a page") << false << 17.7 << 0.0 << 7.1 << 10.6 << 35 << 35;
    // 248.7 − 10.58 = 238.12 mm remain on page 1: 33 rows take 234.3 mm, a 34th would need 241.4.
    QTest::newRow("a title takes its room on page 1") << false << 17.7 << 10.58 << 7.1 << 10.6 << 33 << 35;
}

void TestReport::detailRowsNeverSplit()
{
    REQUIRE_POPPLER();
    QFETCH(bool, landscape);
    QFETCH(double, header);
    QFETCH(double, title);
    QFETCH(double, detail);
    QFETCH(double, footer);
    QFETCH(int, firstPage);
    QFETCH(int, laterPages);

    // Two full pages and two rows more, so both page turns are put to the test: 26 and 26 rows
    // give 54 in all, with rows 53 and 54 on page 3.
    const int total = firstPage + laterPages + 2;
    Report r;
    if (landscape)
        r.setOrientation(QPageLayout::Landscape);
    // No dataset here: the row count alone drives the detail band, and its cell works out its text
    // from the row index.
    r.setRowCount(total);
    r.columnHeader(header).text(2, 0.5, 0, QStringLiteral("表头"));
    if (title > 0)
        r.title(title).text(2, 1, 0, QStringLiteral("标题"));
    ReportBand& row = r.detail(detail);
    // row() counts from 0, the printed label from 1. Four digits give every label the same shape,
    // which the pattern below relies on.
    row.computed(2, 0.7, 30, [](const ReportContext& c) { return QStringLiteral("R%1").arg(c.row() + 1, 4, 10, QLatin1Char('0')); });
    row.hline(detail, 1, 150);
    if (footer > 0)
        r.pageFooter(footer).text(2, 0.7, 0, QStringLiteral("页脚"));

    QCOMPARE(r.layout(), 3);
    const auto pages = print(r, QStringLiteral("split"));
    QCOMPARE(pages.size(), 3);
    // First and last row of each page, counted from 1 and both included. With 33 and 35 rows that
    // is 1 to 33, 34 to 68 and 69 to 70.
    const int expected[3][2] = {{1, firstPage}, {firstPage + 1, firstPage + laterPages}, {firstPage + laterPages + 1, total}};
    // Lower edge of the room for rows, on paper: the page height less the 10 mm margin and the
    // footer. The listing gives 297 − 10 − 10.6 = 276.4 mm.
    const double bodyBottom = (landscape ? 210.0 : 297.0) - 10 - footer;
    for (int p = 0; p < 3; ++p) {
        QStringList want;
        for (int i = expected[p][0]; i <= expected[p][1]; ++i)
            want << QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
        // Comparing the whole list catches a row that is missing, repeated or out of order, not
        // just a wrong count.
        QCOMPARE(matching(pages[p], QStringLiteral("R\\d{4}")), want);
        // Rows follow each other at the band's height, and the last one ends
        // above the footer.
        const PrintedWord* top = pages[p].find(want.first());
        const PrintedWord* bottom = pages[p].find(want.last());
        QVERIFY(top && bottom);
        // Measured from the first row to the last, so small errors would add up and show: 26 rows
        // of 7.1 mm must span 25 × 7.1 = 177.5 mm to within 0.05 mm.
        QVERIFY2(qAbs(bottom->box.top() - top->box.top() - (want.size() - 1) * detail) < 0.05,
                 qPrintable(QStringLiteral("%1 .. %2").arg(top->box.top()).arg(bottom->box.top())));
        // The text sits 0.7 mm down in its band, so its top less 0.7 plus the band height stands
        // for the lower edge of the last row.
        QVERIFY(bottom->box.top() - 0.7 + detail <= bodyBottom + 0.05);
        QCOMPARE(pages[p].text.contains(QStringLiteral("页脚")), footer > 0);
    }
}

void TestReport::sumsAreExactCents_data()
{
    QTest::addColumn<QVariantList>("debits");
    // One sum per page, so the length of the list is also the number of pages expected.
    QTest::addColumn<QStringList>("pageSums");
    QTest::addColumn<QStringList>("carried");  // the running sum before each page
    QTest::addColumn<QString>("total");
    // Five rows a page.
    QTest::newRow("tenths add up to whole cents") << QVariantList{0.1, 0.2} << QStringList{"0.30"}
                                                  << QStringList{"0.00"} << "0.30";
    // Page 1 takes the first five values, where NULL and 0.0 add nothing: 0.30 + 1,234,567.89 =
    // 1,234,568.19. Page 2 takes the last two, and its header must carry that sum forward.
    QTest::newRow("two pages, thousands separators")
        << QVariantList{0.1, 0.2, 1234567.89, QVariant(), 0.0, 9876543210.12, 0.01}
        << QStringList{"1,234,568.19", "9,876,543,210.13"} << QStringList{"0.00", "1,234,568.19"}
        << "9,877,777,778.32";
    // Added up as doubles, these three leave a tiny remainder; in cents, −30 + 10 + 20 is exactly
    // 0.
    QTest::newRow("credits bring it to nothing, never -0.00")
        << QVariantList{-0.3, 0.1, 0.2} << QStringList{"0.00"} << QStringList{"0.00"} << "0.00";
    // 10^16 - 10 cents: FromCents gives no double that prints .90.
    QTest::newRow("ten of the largest amounts, beyond 2^53 cents")
        << QVariantList(10, 9999999999999.99)
        << QStringList{"49,999,999,999,999.95", "49,999,999,999,999.95", "0.00"}  // the total on a page of its own
        << QStringList{"0.00", "49,999,999,999,999.95", "99,999,999,999,999.90"} << "99,999,999,999,999.90";
    // SQLite keeps "1,234.50" as text even in a REAL column, because the comma makes it no number,
    // while "0.50" is stored as 0.5. Both kinds have to reach the sum.
    QTest::newRow("formatted texts are read as amounts")
        << QVariantList{QStringLiteral("1,234.50"), QStringLiteral("0.50"), QString()} << QStringList{"1,235.00"}
        << QStringList{"0.00"} << "1,235.00";
}

// Each page shows three figures that must agree: the sum brought forward in the header, the sum of
// the page in the footer and, on the last page, the total in the summary. Ten rows fill two pages
// with 250 of 257 mm each; the 7 mm left cannot take the 10 mm summary, which moves to a third
// page with a page sum of 0.00.
void TestReport::sumsAreExactCents()
{
    REQUIRE_POPPLER();
    QFETCH(QVariantList, debits);
    QFETCH(QStringList, pageSums);
    QFETCH(QStringList, carried);
    QFETCH(QString, total);

    QList<QVariantList> rows;
    for (int i = 0; i < debits.size(); ++i)
        rows << QVariantList{i + 1, QStringLiteral("条目%1").arg(i + 1), debits[i], QVariant()};
    auto data = makeRows(rows);

    // 277 mm − 10 − 10 = 257 mm: five rows of 50 mm.
    Report r;
    r.setDataset(data.get());
    ReportBand& head = r.pageHeader(10);
    head.text(0, 1, 0, QStringLiteral("承前页"));
    // In the header the running sum does not yet hold the rows of this page, so it is the amount
    // brought forward. It comes in whole cents, which is why FormatCents prints it. The brackets
    // show that the computed text reaches the paper as it was built.
    head.computed(40, 1, 60, [](const ReportContext& c) {
        return QStringLiteral("<%1>").arg(FormatCents(QStringLiteral("#,###,###,###0.00"), c.runningSum(QStringLiteral("借方"))));
    });
    r.detail(50).field(0, 1, 60, QStringLiteral("借方")).format(QStringLiteral("#,###,###,###0.00")).align(Qt::AlignRight);
    ReportBand& foot = r.pageFooter(10);
    foot.text(0, 1, 0, QStringLiteral("本页合计"));
    foot.pageSum(40, 1, 60, QStringLiteral("借方")).align(Qt::AlignRight);
    ReportBand& end = r.summary(10);
    end.text(0, 1, 0, QStringLiteral("总计"));
    end.runningSum(40, 1, 60, QStringLiteral("借方")).align(Qt::AlignRight);

    QCOMPARE(r.layout(), pageSums.size());
    const auto pages = print(r, QStringLiteral("sums"));
    QCOMPARE(pages.size(), pageSums.size());
    // The text printed on the same line as a label, to its right.
    auto besides = [](const PrintedPage& page, const QString& label) {
        // A label that is not on the page yields a text such as "no 总计", so the comparison fails
        // with a readable message and no null pointer is followed.
        const PrintedWord* w = page.find(label);
        // The strip starts at the right edge of the label and is only as high as the label; 1000
        // mm reach past any page edge.
        return w ? page.in(QRectF(w->box.right(), w->box.top(), 1000, w->box.height())).join(QLatin1Char(' '))
                 : QStringLiteral("no %1").arg(label);
    };
    for (int p = 0; p < pages.size(); ++p) {
        QCOMPARE(besides(pages[p], QStringLiteral("本页合计")), pageSums[p]);
        QCOMPARE(besides(pages[p], QStringLiteral("承前页")), QStringLiteral("<%1>").arg(carried[p]));
    }
    QCOMPARE(besides(pages.last(), QStringLiteral("总计")), total);
}

void TestReport::dataCellsPrintTheirValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("blankWhenZero");
    QTest::addColumn<QString>("printed");
    const QString money = QStringLiteral("#,###,###,###0.00");
    QTest::newRow("amount") << QVariant(1234567.891) << money << false << "1,234,567.89";
    QTest::newRow("negative amount") << QVariant(-1000.0) << money << false << "-1,000.00";
    QTest::newRow("large amount") << QVariant(98765432109.99) << money << false << "98,765,432,109.99";
    QTest::newRow("zero") << QVariant(0.0) << money << false << "0.00";
    // A zero is left out only on request, while NULL prints nothing even without it.
    QTest::newRow("zero, blank when zero") << QVariant(0.0) << money << true << "";
    QTest::newRow("NULL prints nothing") << QVariant() << money << false << "";
    // 1499.5 is rounded to a whole number before the separators go in: 1,500, not 1,499.
    QTest::newRow("whole-number pattern") << QVariant(1499.5) << QStringLiteral("#,###") << false << "1,500";
    QTest::newRow("text without a pattern") << QVariant(QStringLiteral("银行")) << QString() << false << "银行";
    QTest::newRow("a number without a pattern") << QVariant(12) << QString() << false << "12";
}

void TestReport::dataCellsPrintTheirValues()
{
    REQUIRE_POPPLER();
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(bool, blankWhenZero);
    QFETCH(QString, printed);

    // The value goes into the 摘要 column. Its type is TEXT, and SQLite turns numbers into text
    // there, so an amount such as 1234567.891 comes back as text and the cell has to read it as a
    // number before the pattern applies.
    auto data = makeRows({{1, value, QVariant(), QVariant()}});
    Report r;
    r.setDataset(data.get());
    ReportBand& row = r.detail(10);
    // The two labels beside the cell prove that the band was printed, also in the cases where the
    // cell itself must stay blank.
    row.text(0, 1, 0, QStringLiteral("左"));
    row.field(20, 1, 60, QStringLiteral("摘要")).format(pattern).blankWhenZero(blankWhenZero).align(Qt::AlignRight);
    row.text(100, 1, 0, QStringLiteral("右"));
    const auto pages = print(r, QStringLiteral("cell"));
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].find(QStringLiteral("左")) && pages[0].find(QStringLiteral("右")));
    // The cell starts 20 mm into the band and the band at the 10 mm margins, so the cell covers 30
    // to 90 mm across. The labels at 10 and 110 mm stay outside.
    const QStringList inCell = pages[0].in(QRectF(10 + 20, 10, 60, 10));
    QCOMPARE(inCell.join(QLatin1Char(' ')), printed);
}

void TestReport::titleBandReadsTheFirstRow()
{
    REQUIRE_POPPLER();
    // A cover: one title band bound to a list of units, printed once.
    auto units = makeRows({{1, QStringLiteral("青石工作组"), QVariant(), QVariant()},
                           {2, QStringLiteral("松果合作社"), QVariant(), QVariant()}});
    Report r;
    r.setOrientation(QPageLayout::Landscape);
    r.setDataset(units.get());
    // The report has no detail band, so the number of rows in the dataset does not add pages:
    // 188.8 of the 190 mm are used and the report stays on one page.
    ReportBand& cover = r.title(188.8);
    cover.rect(2.6, 2.6, 272.9, 185.5);
    cover.text(95.2, 7.9, 0, QStringLiteral("帐簿启用表")).size(24).bold();
    cover.text(10.6, 24, 0, QStringLiteral("单位名称")).size(12);
    cover.field(33.9, 24, 110.3, QStringLiteral("摘要")).size(12);
    QCOMPARE(r.layout(), 1);
    const auto pages = print(r, QStringLiteral("cover"));
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages[0].text.contains(QStringLiteral("帐簿启用表")), qPrintable(pages[0].text));
    QVERIFY(pages[0].text.contains(QStringLiteral("青石工作组")));
    // The second unit must not appear: a field in the title band reads the first row and goes no
    // further.
    QVERIFY(!pages[0].text.contains(QStringLiteral("松果合作社")));

    // Without rows, the bands still print once, the total reads 0.00.
    auto none = makeRows({});
    Report empty;
    empty.setDataset(none.get());
    empty.pageHeader(10).text(0, 1, 0, QStringLiteral("空表"));
    empty.detail(7).field(0, 1, 30, QStringLiteral("摘要"));
    ReportBand& end = empty.summary(10);
    end.text(0, 1, 0, QStringLiteral("总计"));
    // Among the bands of the empty report, this cell has to print a figure where there was nothing
    // to add up.
    end.runningSum(30, 1, 40, QStringLiteral("借方"));
    QCOMPARE(empty.layout(), 1);
    const auto blank = print(empty, QStringLiteral("empty"));
    QCOMPARE(blank.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("总计\\s+0\\.00")).match(blank[0].text).hasMatch());
}

void TestReport::textStandsWhereItIsPlaced()
{
    REQUIRE_POPPLER();
    // Cells from 30 to 80 mm of the band, the band at the 10 mm margins.
    Report r;
    // The second figure is the top margin. It differs from the others, so mixing up the sides
    // would show: a cell at y = 5 must land at 15 + 5 = 20 mm.
    r.setMargins(10, 15, 10, 10);
    ReportBand& head = r.pageHeader(60);
    head.text(30, 5, 50, QStringLiteral("靠左")).align(Qt::AlignLeft);
    head.text(30, 15, 50, QStringLiteral("居中")).align(Qt::AlignHCenter);
    head.text(30, 25, 50, QStringLiteral("靠右")).align(Qt::AlignRight);
    head.text(30, 45, 50, QStringLiteral("间距")).size(20);
    const auto pages = print(r, QStringLiteral("place"));
    QCOMPARE(pages.size(), 1);
    const PrintedWord* left = pages[0].find(QStringLiteral("靠左"));
    const PrintedWord* centre = pages[0].find(QStringLiteral("居中"));
    const PrintedWord* right = pages[0].find(QStringLiteral("靠右"));
    const PrintedWord* big = pages[0].find(QStringLiteral("间距"));
    QVERIFY(left && centre && right && big);
    // On paper the cell runs from 40 to 90 mm, so the left edge of the first text belongs at 40,
    // the middle of the second at 65 and the right edge of the third at 90.
    QVERIFY2(qAbs(left->box.left() - 40) < 0.1, qPrintable(QString::number(left->box.left())));
    QVERIFY2(qAbs(centre->box.center().x() - 65) < 0.1, qPrintable(QString::number(centre->box.center().x())));
    QVERIFY2(qAbs(right->box.right() - 90) < 0.1, qPrintable(QString::number(right->box.right())));
    // Tops 10 mm apart land 10 mm apart; a cell's text starts at its top.
    QVERIFY(qAbs(centre->box.top() - left->box.top() - 10) < 0.05);
    QVERIFY(qAbs(right->box.top() - centre->box.top() - 10) < 0.05);
    // Half a millimetre of leeway, because the word box starts where the font's own box starts.
    // That offset is the same for the three cells and cancels out in the two differences above.
    QVERIFY2(qAbs(left->box.top() - 20) < 0.5, qPrintable(QString::number(left->box.top())));
    // Two Chinese characters of 11 pt are 22 pt wide: the size in the PDF is exact.
    QVERIFY2(qAbs(left->box.width() - 22 * kPtToMm) < 0.03, qPrintable(QString::number(left->box.width())));
    // 40 pt are 14.11 mm. The tolerance is tight on purpose: for the 11 pt text above, a size of
    // 11.05 pt would already miss by 0.035 mm.
    QVERIFY2(qAbs(big->box.width() - 40 * kPtToMm) < 0.03, qPrintable(QString::number(big->box.width())));
}

void TestReport::rulesStandWhereTheyArePlaced()
{
    REQUIRE_POPPLER();
    // Margins of 10 mm: a band's (x, y) lands at (x + 10, y + 10) on the paper.
    Report r;
    // The header fills 10 to 50 mm on the paper, so the first detail row begins at 50.
    ReportBand& head = r.pageHeader(40);
    head.hline(5, 20, 120);        // paper: y 15, from x 30 to 130
    head.vline(150, 2, 30, 0.5);   // paper: x 160, from y 12 to 40, 0.5 mm wide
    head.rect(20, 12, 50, 20);     // paper: 30..80 by 22..42
    r.detail(10).vlines({100});    // paper: x 110, over the three rows from y 50 to 80
    // Three rows without a dataset are enough here, since the detail band holds only a rule.
    r.setRowCount(3);
    const QString file = pdfPath(QStringLiteral("rules"));
    QVERIFY(r.writePdf(file));

    constexpr int dpi = 300;
    const QImage page = pageImage(file, 1, dpi, QRectF(0, 0, 210, 100));
    QVERIFY(!page.isNull());
    // Looks for ink in a region and gives its box in millimetres. The page image starts at the
    // corner of the paper, so the result can be compared with paper positions directly.
    auto inkMm = [&](const QRectF& around) {
        const QRect ink = inkIn(page, mmToPixels(around, dpi));
        const double k = 25.4 / dpi;
        return QRectF(ink.left() * k, ink.top() * k, ink.width() * k, ink.height() * k);
    };
    // One pixel at 300 dpi is 0.085 mm, so 0.15 mm allows for less than two pixels of rounding.
    auto near = [](double actual, double expected) { return qAbs(actual - expected) <= 0.15; };
    auto shown = [](const QRectF& r) {
        return qPrintable(QStringLiteral("%1, %2 to %3, %4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()));
    };

    // Rules end square, half their width past their end points.
    const QRectF h = inkMm(QRectF(25, 13, 110, 4));
    // This rule is 0.2 mm thick, so it reaches 0.1 mm past its ends: from 30 − 0.1 = 29.9 to 130 +
    // 0.1 = 130.1.
    QVERIFY2(near(h.left(), 29.9) && near(h.right(), 130.1) && near(h.center().y(), 15) && near(h.height(), 0.2),
             shown(h));
    const QRectF v = inkMm(QRectF(158, 8, 4, 36));
    // At 0.5 mm the overshoot is 0.25 mm: 12 − 0.25 = 11.75 to 40 + 0.25 = 40.25.
    QVERIFY2(near(v.top(), 11.75) && near(v.bottom(), 40.25) && near(v.center().x(), 160) && near(v.width(), 0.5),
             shown(v));
    const QRectF box = inkMm(QRectF(27, 19, 56, 26));
    QVERIFY2(near(box.left(), 29.9) && near(box.right(), 80.1) && near(box.top(), 21.9) && near(box.bottom(), 42.1), shown(box));
    QVERIFY(inkMm(QRectF(35, 27, 40, 10)).isEmpty());  // a rectangle is only its frame
    // The rows' rules meet: one unbroken line down the three rows.
    const QRectF rows = inkMm(QRectF(108, 46, 4, 38));
    QVERIFY2(near(rows.top(), 49.9) && near(rows.bottom(), 80.1) && near(rows.center().x(), 110), shown(rows));
    // 110 mm falls at pixel 1299.2, so two neighbouring columns are looked at and either may be
    // the dark one. The scan stops 0.2 mm short of both ends but crosses the joints at 60 and 70
    // mm, where a gap between rows would show.
    const int x = qRound(110 * dpi / 25.4);
    for (int y = qRound(50.2 * dpi / 25.4); y < qRound(79.8 * dpi / 25.4); ++y)
        QVERIFY2(qGray(page.pixel(x, y)) < 128 || qGray(page.pixel(x - 1, y)) < 128, qPrintable(QString::number(y)));
}

void TestReport::fontSizesHoldOnPaper_data()
{
    QTest::addColumn<double>("points");
    QTest::newRow("10 pt") << 10.0;
    QTest::newRow("14 pt") << 14.0;
    QTest::newRow("24 pt") << 24.0;
}

// Measures the ink of one glyph on the printed page and compares it with the size Qt's font
// metrics give for the same font at the same resolution.
void TestReport::fontSizesHoldOnPaper()
{
    REQUIRE_POPPLER();
    QFETCH(double, points);
    // A closed frame: its ink has a clear edge on all four sides, so width and height can both be
    // measured.
    const QString glyph = QStringLiteral("国");
    Report r;
    r.pageHeader(40).text(20, 10, 0, glyph).size(points);
    const QString file = pdfPath(QStringLiteral("size"));
    QVERIFY(r.writePdf(file));

    // At this resolution 10 pt are 83 pixels and 24 pt are 200, enough for a few per cent to show.
    constexpr int dpi = 600;
    // The label's cell starts at 30, 20 mm on the paper.
    const QImage page = pageImage(file, 1, dpi, QRectF(25, 15, 40, 30));
    QVERIFY(!page.isNull());
    // The region holds nothing but the glyph, with 5 mm to spare to its left and above, so the
    // whole image can be searched.
    const QRect ink = inkIn(page, page.rect());
    QVERIFY(!ink.isEmpty());

    // The same glyph drawn by Qt straight onto a 600 dpi image at `points`.
    QImage reference(10, 10, QImage::Format_RGB32);
    // Nothing is painted on this small image. It only lends its resolution to the font metrics,
    // which use it to turn points into pixels: 600 / 0.0254 = 23,622 dots per metre.
    reference.setDotsPerMeterX(qRound(dpi / 0.0254));
    reference.setDotsPerMeterY(qRound(dpi / 0.0254));
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(points);
    // Hinting would pull the outlines to whole pixels and make the expected size differ from the
    // unhinted outline.
    font.setHintingPreference(QFont::PreferNoHinting);
    const QRectF expected = QFontMetricsF(font, &reference).tightBoundingRect(glyph);
    const QString detail = QStringLiteral("ink %1 x %2 px, expected %3 x %4 px")
                               .arg(ink.width()).arg(ink.height()).arg(expected.width()).arg(expected.height());
    // A pixel and 2 % for the rasteriser's edges: a font 5 % off fails.
    QVERIFY2(qAbs(ink.height() - expected.height()) <= 1 + 0.02 * expected.height(), qPrintable(detail));
    QVERIFY2(qAbs(ink.width() - expected.width()) <= 1 + 0.02 * expected.width(), qPrintable(detail));
}

void TestReport::wrappedCellsGrowTheirBand()
{
    REQUIRE_POPPLER();
    const QString longText = QStringLiteral("这是一段很长的备注文字，要在四十毫米宽的格子里折成好几行才能放得下。");
    QList<QVariantList> rows;
    // Odd rows are short and even rows long, so rows 1, 2 and 3 show a short, a long and a short
    // one in turn.
    for (int i = 1; i <= 30; ++i)
        rows << QVariantList{i, i % 2 ? QStringLiteral("短") : longText, QVariant(), QVariant()};
    auto data = makeRows(rows);

    // The same rows are printed twice. The cell wraps both times, so the difference on paper comes
    // from canGrow alone.
    for (bool grows : {true, false}) {
        Report r;
        r.setDataset(data.get());
        ReportBand& row = r.detail(7.1);
        row.canGrow(grows);
        row.field(2, 1.3, 20, QStringLiteral("编号"));
        row.field(30, 1.3, 40, QStringLiteral("摘要")).wrap();
        row.hline(7.1, 1, 100);
        row.vlines({1, 28, 100});
        r.pageFooter(10).text(2, 1, 0, QStringLiteral("页脚"));
        const auto pages = print(r, grows ? QStringLiteral("grow") : QStringLiteral("fixed"));
        QVERIFY(!pages.isEmpty());
        // The top of row i is in tops[i − 1], so the gap between two neighbours is the height of
        // the upper row. Row 1 is short and must keep its 7.1 mm even in the growing band.
        QList<double> tops;
        for (int i = 1; i <= 3; ++i) {
            const PrintedWord* w = pages[0].find(QString::number(i));
            QVERIFY(w);
            tops << w->box.top();
        }
        // Row 2 holds the long text: in a growing band it takes several lines.
        QVERIFY(qAbs(tops[1] - tops[0] - 7.1) < 0.05);
        if (grows) {
            // At least two lines of 3.5 mm on top of the fixed height: more than 14.1 mm.
            QVERIFY2(tops[2] - tops[1] > 7.1 + 2 * 3.5, qPrintable(QString::number(tops[2] - tops[1])));
            // Every character of the long text is on the page.
            const QString shown = pages[0].in(QRectF(10 + 30, tops[1] - 1, 41, tops[2] - tops[1])).join(QString());
            // The wrapped lines come back as separate words and are joined without spaces, so
            // equality shows that no character was dropped or repeated at a line break.
            QCOMPARE(shown, longText);
            // 15 short rows of 7.1 mm and 15 long ones of more than 14.1 mm need over 318 mm, and
            // a page has 267 above the footer.
            QVERIFY(pages.size() > 1);
        } else {
            QVERIFY(qAbs(tops[2] - tops[1] - 7.1) < 0.05);
            // 30 × 7.1 = 213 mm fit into the same 267 mm.
            QCOMPARE(pages.size(), 1);
        }
        // However they grow, rows end above the footer on every page.
        for (const PrintedPage& page : pages) {
            // find() points into the words of the page, which lets the loop below tell the footer
            // word from the others by its address.
            const PrintedWord* footer = page.find(QStringLiteral("页脚"));
            QVERIFY(footer);
            for (const PrintedWord& w : page.words)
                if (&w != footer)
                    QVERIFY2(w.box.bottom() < footer->box.top(), qPrintable(w.text));
        }
    }
}

void TestReport::longTextInANarrowCell_data()
{
    QTest::addColumn<int>("mode");  // 0 runs over, 1 clipped, 2 shrunk
    QTest::addColumn<bool>("inkBeyond");
    QTest::newRow("runs over the edge") << 0 << true;
    QTest::newRow("clipped at the edge") << 1 << false;
    QTest::newRow("shrunk to fit") << 2 << false;
}

// Twelve characters of 12 pt are 50.8 mm wide and the cell has 30. The image shows whether ink
// passes the edge; for clipped and shrunk text, the words in the PDF show what remained.
void TestReport::longTextInANarrowCell()
{
    REQUIRE_POPPLER();
    QFETCH(int, mode);
    QFETCH(bool, inkBeyond);
    const QString text = QStringLiteral("长长的单位名称放不进窄格");
    Report r;
    ReportText& cell = r.pageHeader(20).text(40, 5, 30, text).size(12);
    // At most one of the two is on; mode 0 switches both off and the text runs on past its cell.
    cell.clip(mode == 1).shrinkToFit(mode == 2);
    const QString file = pdfPath(QStringLiteral("narrow"));
    QVERIFY(r.writePdf(file));
    constexpr int dpi = 150;
    // The cell spans 50 to 80 mm on the paper; the image starts at 40, 12 mm.
    const QImage page = pageImage(file, 1, dpi, QRectF(40, 12, 110, 12));
    QVERIFY(!page.isNull());
    // In image coordinates the cell covers 10 to 40 mm. Ink must be there in all three modes, or
    // an empty page would pass as clipped.
    QVERIFY(!inkIn(page, mmToPixels(QRectF(10.5, 0, 29, 12), dpi)).isEmpty());
    // Starts 0.6 mm past the edge of the cell, so that rounding to whole pixels cannot bring ink
    // from inside into the strip.
    QCOMPARE(!inkIn(page, mmToPixels(QRectF(40.6, 0, 60, 12), dpi)).isEmpty(), inkBeyond);
    const auto pages = ReadPdf(file);
    if (mode == 1) {
        // Cut after the last character that fits whole; the PDF's text is
        // what is seen, inside the cell: 7 characters of 12 pt (4.23 mm).
        QCOMPARE(pages[0].text.trimmed(), text.left(7));
        QVERIFY(pages[0].find(text.left(7))->box.right() <= 80.05);
    } else if (mode == 2) {
        QCOMPARE(pages[0].text.trimmed(), text);
        // The text had to come down to about 12 × 30 / 50.8 = 7.1 pt. The comparison before this
        // has shown that the text is on the page, so find() has a word to return.
        QVERIFY(pages[0].find(text)->box.right() <= 80.05);
    }
}

void TestReport::chineseTextCopiesOut()
{
    REQUIRE_POPPLER();
    // Characters that some CJK fonts turn into radicals when text is copied.
    const QString words = QStringLiteral("现金日记帐 月份 方向 用途 银行存款余额调节表");
    Report r;
    // Set bold and larger than the line below it, so both weights are tried for copying.
    r.pageHeader(20).text(0, 2, 0, words).size(14).bold();
    r.detail(7).text(0, 1, 0, QStringLiteral("摘要：收到货款"));
    r.setRowCount(1);
    const QString file = pdfPath(QStringLiteral("chinese"));
    QVERIFY(r.writePdf(file));
    const auto pages = ReadPdf(file);
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages[0].text.contains(words), qPrintable(pages[0].text));
    QVERIFY(pages[0].text.contains(QStringLiteral("摘要：收到货款")));
    // 宋体 is set in the Song face substituted for it, embedded in the file.
    const QString fonts = QString::fromUtf8(run(QStringLiteral("pdffonts"), {file}));
    // Looks for part of the name, because the name of an embedded subset carries a prefix in front
    // of the font's own.
    QVERIFY2(fonts.contains(QStringLiteral("UMing")), qPrintable(fonts));
}

// The dark pixels inside a region (pixels).
int darkPixels(const QImage& image, const QRect& region)
{
    // Counts pixels where inkIn only gives their box: a heavier stroke adds dark pixels but hardly
    // changes the outline of the line.
    int dark = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

void TestReport::boldIsHeavierAndCopiesOut()
{
    REQUIRE_POPPLER();
    // The same headings in the regular and the bold weight, 10 mm apart.
    const QString heading = QStringLiteral("现金日记帐月份方向用途");
    const double sizes[] = {14, 12};
    Report r;
    ReportBand& head = r.pageHeader(60);
    // Four lines come out, 10 mm apart: 14 pt regular, 14 pt bold, 12 pt regular and 12 pt bold.
    for (int i = 0; i < 2; ++i) {
        head.text(10, 5 + 20 * i, 0, heading).size(sizes[i]);
        head.text(10, 15 + 20 * i, 0, heading).size(sizes[i]).bold();
    }
    const QString file = pdfPath(QStringLiteral("bold"));
    QVERIFY(r.writePdf(file));

    // Every character copies out as it is, once: no radicals, no doubled text.
    const auto pages = ReadPdf(file);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].text, QStringList(4, heading).join(QLatin1Char(' ')));

    // Bold strokes are heavier: ink of the line (with the page's margins).
    constexpr int dpi = 300;
    const QImage paper = pageImage(file, 1, dpi, QRectF(0, 0, 210, 80));
    QVERIFY(!paper.isNull());
    // The preview draws the page onto an image the same way.
    QImage preview(paper.size(), QImage::Format_RGB32);
    preview.setDotsPerMeterX(qRound(dpi / 0.0254));
    preview.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage holds undefined pixels; without a white ground they could count as ink.
    preview.fill(Qt::white);
    {
        // The painter has to finish before the pixels are read, and the end of this block sees to
        // that.
        QPainter painter(&preview);
        r.paintPage(painter, 1);
    }
    const QImage* images[] = {&paper, &preview};
    for (const QImage* image : images) {
        for (int i = 0; i < 2; ++i) {
            const int regular = darkPixels(*image, mmToPixels(QRectF(15, 13 + 20 * i, 100, 9), dpi));
            const int bold = darkPixels(*image, mmToPixels(QRectF(15, 23 + 20 * i, 100, 9), dpi));
            const QString detail = QStringLiteral("%1 pt on %2: %3 dark pixels regular, %4 bold")
                                       .arg(sizes[i]).arg(image == &paper ? "paper" : "the preview")
                                       .arg(regular).arg(bold);
            // Asking for some regular ink guards against a region that missed its line, where any
            // bold ink at all would count as heavier.
            QVERIFY2(regular > 0 && bold > 1.3 * regular, qPrintable(detail));
        }
    }
}

void TestReport::shrunkTextKeepsItsBaseline()
{
    REQUIRE_POPPLER();
    // Two amounts on one line: one fits its cell, one is drawn smaller.
    Report r;
    ReportBand& row = r.pageHeader(20);
    // Both cells may shrink, but this amount fits and keeps its 11 pt, so it serves as the measure
    // for the other.
    row.text(20, 5, 30, QStringLiteral("1.00")).size(11).align(Qt::AlignRight).shrinkToFit();
    row.text(60, 5, 25, QStringLiteral("9,999,999,999,999.99")).size(11).align(Qt::AlignRight).shrinkToFit();
    const QString file = pdfPath(QStringLiteral("baseline"));
    QVERIFY(r.writePdf(file));
    const auto pages = ReadPdf(file);
    // value(0) gives an empty page when nothing could be read, so this fails as a comparison
    // instead of reaching past the end of the list.
    QCOMPARE(pages.value(0).text, QStringLiteral("1.00 9,999,999,999,999.99"));

    // The last two digits of each ("00" and "99") end on the same baseline.
    constexpr int dpi = 600;
    const QImage page = pageImage(file, 1, dpi, QRectF(0, 0, 110, 30));
    QVERIFY(!page.isNull());
    // Narrow strips along the right edges of the cells, at 60 and 95 mm on the paper, take in
    // digits only. A comma reaches below the baseline and would spoil the measurement.
    const QRect fits = inkIn(page, mmToPixels(QRectF(10 + 50 - 1.5, 12, 1.5, 12), dpi));
    const QRect shrunk = inkIn(page, mmToPixels(QRectF(10 + 85 - 1.0, 12, 1.0, 12), dpi));
    QVERIFY(!fits.isEmpty() && !shrunk.isEmpty());
    // Shows first that the long amount really was drawn smaller; otherwise equal baselines would
    // prove nothing.
    QVERIFY2(shrunk.height() < fits.height() * 0.8, qPrintable(QStringLiteral("%1 / %2").arg(shrunk.height()).arg(fits.height())));
    // Two pixels at 600 dpi are 0.085 mm.
    QVERIFY2(qAbs(shrunk.bottom() - fits.bottom()) <= 2,
             qPrintable(QStringLiteral("bottoms at %1 and %2 px").arg(fits.bottom()).arg(shrunk.bottom())));
}

void TestReport::aHugeReportDrawsOnlyThePagesAskedFor()
{
    REQUIRE_POPPLER();
    Report r;
    r.setRowCount(100000);
    r.pageHeader(17.7).text(2, 2, 0, QStringLiteral("大表"));
    // The label gives the row's number in the whole report, so the last page reveals whether the
    // drawing started at the right row.
    r.detail(7.1).computed(2, 1.3, 40, [](const ReportContext& c) { return QStringLiteral("R%1").arg(c.row() + 1); });
    pageOfPages(r.pageFooter(10.6));
    // 35 rows a page: 2,857 full pages and 5 rows on the last.
    QCOMPARE(r.layout(), 2858);

    const QString file = pdfPath(QStringLiteral("huge"));
    QPdfWriter writer(file);
    // The page numbers count from 1 and both ends are included, so this writes a PDF with a single
    // page.
    QVERIFY(r.render(&writer, 2858, 2858));
    const auto pages = ReadPdf(file);
    QCOMPARE(pages.size(), 1);
    // 2,857 × 35 = 99,995 rows lie before this page, so it must begin with row 99,996.
    QCOMPARE(matching(pages[0], QStringLiteral("R\\d+")),
             QStringList({"R99996", "R99997", "R99998", "R99999", "R100000"}));
    // The footer keeps the numbers of the full report, although the file holds one sheet.
    QVERIFY2(pageLabel(2858, 2858).match(pages[0].text).hasMatch(), qPrintable(pages[0].text));
}

void TestReport::tableRowsAreReadAWindowAtATime_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("gapEvery");  // 0: rowids 1 … n; k: every k-th rowid deleted
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one window") << 5 << 0;
    // Three full windows and a part of a fourth, so reading crosses window borders and ends inside
    // a window.
    QTest::newRow("several windows") << 3 * TableRows::kWindow + 7 << 0;
    QTest::newRow("rowids with gaps") << 3 * TableRows::kWindow + 7 << 5;
}

void TestReport::tableRowsAreReadAWindowAtATime()
{
    REQUIRE_POPPLER();
    QFETCH(int, rows);
    QFETCH(int, gapEvery);
    // The table has no key of its own, so SQLite numbers its rows with rowids from 1 in the order
    // they are inserted. Dropping it first makes that count start over for each data row.
    QSqlQuery q(QSqlDatabase::database(kConnection));
    QVERIFY(q.exec(QStringLiteral("drop table if exists 行表")));
    QVERIFY(q.exec(QStringLiteral("create table 行表 (编号 integer, 借方)")));
    QVERIFY(q.prepare(QStringLiteral("insert into 行表 values (?, ?)")));
    QStringList want;
    qint64 total = 0;
    // i is both the rowid and the 编号, while kept counts only the rows that will survive. With a
    // gap at every fifth, 5 and 10 are inserted but not expected, and the rows wanted are 1, 2, 3,
    // 4, 6 and so on.
    for (int i = 1, kept = 0; kept < rows; ++i) {
        q.addBindValue(i);
        q.addBindValue(i / 100.0);  // i cents
        QVERIFY(q.exec());
        if (gapEvery && i % gapEvery == 0)
            continue;
        ++kept;
        want << QString::number(i);
        // Added up as whole cents, so the expected total is exact: five rows give 15, printed as
        // 0.15.
        total += i;
    }
    // Deleted after all the inserts, so real holes remain and the position of a row no longer
    // follows from its rowid.
    if (gapEvery)
        QVERIFY(q.exec(QStringLiteral("delete from 行表 where rowid % %1 = 0").arg(gapEvery)));

    const TableRows table(kConnection, QStringLiteral("行表"));
    QCOMPARE(table.count(), rows);
    // Columns are counted from 0, and a name the table does not have gives −1.
    QCOMPARE(table.column(QStringLiteral("借方")), 1);
    QCOMPARE(table.column(QStringLiteral("贷方")), -1);
    // Backwards, so that every window is read again after the one behind it.
    QStringList got;
    for (int i = rows - 1; i >= 0; --i)
        got.prepend(table.value(i, 0).toString());
    QCOMPARE(got, want);
    // The first index past the end and the one before the start both give a null value.
    QVERIFY(table.value(rows, 0).isNull());
    QVERIFY(table.value(-1, 0).isNull());

    // A report over the table prints its last rows and the exact total.
    Report r;
    // The report reads from the table while it lays out and draws, so the table is declared before
    // it and lives longer.
    r.setRows(&table);
    r.detail(7.1).field(2, 1.3, 40, QStringLiteral("编号"));
    r.summary(10).runningSum(2, 1, 60, QStringLiteral("借方"));
    // Layout comes first, because only it tells which page is the last one to draw.
    const int pages = r.layout();
    QCOMPARE(r.rowCount(), rows);
    QPdfWriter writer(pdfPath(QStringLiteral("table")));
    QVERIFY(r.render(&writer, pages, pages));
    const auto printed = ReadPdf(pdfPath(QStringLiteral("table")));
    QCOMPARE(printed.size(), 1);
    QVERIFY2(printed[0].text.contains(FormatCents(QStringLiteral("#,###,###,###0.00"), total)), qPrintable(printed[0].text));
    if (rows > 0)
        QVERIFY(matching(printed[0], QStringLiteral("\\d+")).endsWith(want.last()));
}

// With a handler set, Preview opens no window: it passes on the very report it was given, not a
// copy, and returns what the handler returns.
void TestReport::previewSeamHandsTheReportToTheHandler()
{
    REQUIRE_POPPLER();
    Report r;
    r.pageHeader(10).text(0, 1, 0, QStringLiteral("预览的报表"));
    const QString file = pdfPath(QStringLiteral("seam"));
    Report* seen = nullptr;
    SetPreviewHandler([&](Report& shown) {
        seen = &shown;
        return shown.writePdf(file) ? 1 : 0;
    });
    QCOMPARE(Preview(r), 1);
    QCOMPARE(seen, &r);
    QVERIFY(ReadPdf(file).value(0).text.contains(QStringLiteral("预览的报表")));
}

// Drives the preview without a person. Handlers stand in for the file dialog and for modal
// dialogs, the buttons are triggered in code, and the two PDFs that result are read back at the
// end.
void TestReport::previewShowsPagesPrintsAndSavesPdf()
{
    REQUIRE_POPPLER();
    auto rows = numberedRows(80);
    Report r;
    // The name appears again in the window caption and in the file name proposed for saving.
    r.setName(QStringLiteral("凭证分类"));
    r.setPreviewZoom(80);
    r.setDataset(rows.get());
    r.pageHeader(17.7).text(2.1, 2.1, 186.5, QStringLiteral("凭证分类")).size(14).bold().align(Qt::AlignHCenter);
    r.detail(7.1).field(2.1, 1.3, 60, QStringLiteral("摘要"));
    pageOfPages(r.pageFooter(10.6));

    const QString saved = m_dir.filePath(QStringLiteral("另存"));  // the preview adds .pdf
    const QString printed = pdfPath(QStringLiteral("printed"));
    QString proposedName;
    SetSaveFileHandler([&](const QString& name, const QString&) {
        proposedName = name;
        return saved;
    });
    // What the person saw, checked once the preview is closed.
    QStringList seen;
    // QVERIFY cannot be used inside a handler that returns an int, so failures are collected by
    // name and reported together after Preview has returned.
    auto check = [&](bool ok, const char* what) {
        if (!ok)
            seen << QString::fromUtf8(what);
    };
    // Without this flag the test would pass if the preview never reached the handler, since the
    // list of failures would then be empty too.
    bool driven = false;
    // One handler answers for two dialogs. It is called for the preview, and called again for the
    // print dialog while the first call is still running, when 打印 is triggered below.
    SetShowModalHandler([&](QDialog* dialog) -> int {
        if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
            // The person prints pages 2 to 3 into a PDF file.
            QPrinter* printer = print->printer();
            // Printing into a file needs no printer on the machine that runs the tests.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printed);
            // The first and last page count only when the range is set to a span of pages.
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            return QDialog::Accepted;
        }
        auto* preview = qobject_cast<ReportPreview*>(dialog);
        if (!preview)
            return QDialog::Rejected;
        driven = true;
        // Finds an action by its exact visible text and gives null when there is none. The loop
        // over the seven names below checks them before any is triggered.
        auto action = [&](const QString& text) -> QAction* {
            for (QAction* a : preview->findChildren<QAction*>())
                if (a->text() == text)
                    return a;
            return nullptr;
        };
        check(preview->windowTitle() == QStringLiteral("打印预览 - 凭证分类"), "caption");
        for (const char* text : {"首页", "上一页", "下一页", "末页", "打印", "保存为PDF", "关闭"})
            check(action(QString::fromUtf8(text)), text);
        auto* pageBox = preview->findChild<QSpinBox*>();
        auto* zoom = preview->findChild<QComboBox*>();
        // The page is drawn on a label, and what sets that label apart from the captions is that
        // it has a pixmap.
        QLabel* pageView = nullptr;
        for (QLabel* l : preview->findChildren<QLabel*>())
            if (!l->pixmap().isNull())
                pageView = l;
        // Leaves before the pointers and actions are used: something missing here would otherwise
        // crash the test instead of failing it.
        if (!seen.isEmpty() || !pageBox || !zoom || !pageView) {
            seen << QStringLiteral("controls");
            return QDialog::Rejected;
        }

        check(pageBox->value() == 1 && !action(QStringLiteral("上一页"))->isEnabled(), "opens on page 1");
        check(zoom->currentText() == QStringLiteral("80%"), "zoom 80%");
        // 210 mm at 80 % of the screen's resolution.
        const double expectedWidth = 210 / 25.4 * preview->logicalDpiX() * 0.8;
        // At 96 dpi that is 210 / 25.4 × 96 × 0.8 = 635 pixels, with 3 to spare for rounding.
        check(qAbs(pageView->pixmap().width() - expectedWidth) <= 3, "page drawn at 80%");
        const QImage first = pageView->pixmap().toImage();
        bool hasInk = false;
        // Every second pixel in both directions is enough to find some ink, and the search ends at
        // the first dark one.
        for (int y = 0; y < first.height() && !hasInk; y += 2)
            for (int x = 0; x < first.width() && !hasInk; x += 2)
                hasInk = qGray(first.pixel(x, y)) < 128;
        check(hasInk, "page 1 shows something");
        action(QStringLiteral("下一页"))->trigger();
        // Both the number and the picture must change; a page box that moves while the old page
        // stays on show would fail.
        check(pageBox->value() == 2 && pageView->pixmap().toImage() != first, "下一页 shows page 2");
        action(QStringLiteral("末页"))->trigger();
        check(pageBox->value() == 3 && !action(QStringLiteral("下一页"))->isEnabled(), "末页 shows page 3");
        action(QStringLiteral("首页"))->trigger();
        // Going back must give the same picture again, pixel for pixel.
        check(pageBox->value() == 1 && pageView->pixmap().toImage() == first, "首页 shows page 1 again");
        action(QStringLiteral("保存为PDF"))->trigger();
        action(QStringLiteral("打印"))->trigger();
        // A value that no standard dialog button stands for here, so the check on Preview shows
        // that the result is passed through unchanged.
        return 7;
    });

    QCOMPARE(Preview(r), 7);
    QVERIFY(driven);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QStringLiteral(", "))));
    // The proposed file name is built from the name of the report with .pdf added.
    QCOMPARE(proposedName, QStringLiteral("凭证分类.pdf"));

    // 保存为PDF wrote the whole report.
    const auto pages = ReadPdf(saved + QStringLiteral(".pdf"));
    QCOMPARE(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QVERIFY(pages[p].text.contains(QStringLiteral("凭证分类")));
        QVERIFY2(pageLabel(3, p + 1).match(pages[p].text).hasMatch(), qPrintable(pages[p].text));
    }
    // 打印 printed the range the person chose.
    const auto printedPages = ReadPdf(printed);
    // Two pages came out, still labelled 2 and 3 of 3: printing a range does not number the pages
    // anew.
    QCOMPARE(printedPages.size(), 2);
    QVERIFY(pageLabel(3, 2).match(printedPages[0].text).hasMatch());
    QVERIFY(pageLabel(3, 3).match(printedPages[1].text).hasMatch());
}

// Supplies main() with the application object that fonts and the preview's widgets need. The moc
// file is included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
