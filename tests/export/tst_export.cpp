// 导出Excel: the journal window's month and the previews' reports written as
// Excel workbooks and CSV files, read back from the files themselves (the
// sheet's XML out of the workbook with unzip, and both kinds opened in
// Gnumeric), the files that cannot be written, and the file names proposed.

#include "JournalFixture.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "export/SheetFile.h"
#include "journal/JournalWindow.h"
#include "journal_print/JournalSearchDialog.h"
#include "platform/Dataset.h"
#include "platform/MsgBox.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"
#include "platform/ReportSheet.h"
#include "platform/SheetExport.h"
#include "shell/Startup.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>

namespace {

const QString kCash = QStringLiteral("现金");

void entry(JournalBooks& books, const QString& account, const QDate& date, int voucher, double debit, double credit,
           const QString& summary)
{
    books.exec("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 操作员, 单位名称, 科目名称, 结帐, 年, 日期)"
               " values (?, ?, ?, ?, ?, ?, '借', '石头人', ?, ?, 0, ?, ?)",
               {date.month(), date.day(), voucher, summary, debit == 0 ? QVariant() : QVariant(debit),
                credit == 0 ? QVariant() : QVariant(credit), St.UnitName, account, date.year(),
                date.toString("yyyy-MM-dd")});
}

QByteArray unzipped(const QString& file, const QString& part)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// One cell as the sheet's XML holds it.
struct XCell {
    QString type;  // t: "inlineStr", "s", "n" or empty (a number)
    QString value;  // <v> or the inline string's text
    int style = 0;
};

// A workbook read back: its first sheet's cells by row (0-based) and column
// letter index, the number format of each style, its frozen rows and breaks.
struct ReadBook {
    QMap<int, QMap<int, XCell>> rows;
    QMap<int, QString> formatOfStyle;
    int frozenRows = 0;
    QString frozenState;
    QList<int> breaks;  // rows (0-based) that start a printed page
    bool ok = false;

    QString text(int row, int col) const { return rows.value(row).value(col).value; }
    bool isAmount(int row, int col, qint64 cents) const
    {
        const XCell c = rows.value(row).value(col);
        return (c.type.isEmpty() || c.type == "n") && formatOfStyle.value(c.style) == "#,##0.00"
               && qRound64(c.value.toDouble() * 100) == cents && !c.value.isEmpty();
    }
    bool isDate(int row, int col, const QDate& date) const
    {
        const XCell c = rows.value(row).value(col);
        return (c.type.isEmpty() || c.type == "n") && formatOfStyle.value(c.style) == "yyyy-mm-dd"
               && QDate(1899, 12, 30).addDays(c.value.toLongLong()) == date;
    }
    // The row of the first cell in column col that reads text, from row `from`.
    int find(int col, const QString& text, int from = 0) const
    {
        for (auto it = rows.lowerBound(from); it != rows.end(); ++it)
            if (it.value().value(col).value == text)
                return it.key();
        return -1;
    }
};

int columnOf(const QString& ref)
{
    int col = 0;
    for (const QChar c : ref) {
        if (!c.isLetter())
            break;
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col - 1;
}

ReadBook readBook(const QString& file)
{
    ReadBook book;
    const QByteArray styles = unzipped(file, "xl/styles.xml");
    const QByteArray sheet = unzipped(file, "xl/worksheets/sheet1.xml");
    if (styles.isEmpty() || sheet.isEmpty())
        return book;
    QMap<int, QString> formats;  // numFmtId -> code
    QList<int> xfs;
    {
        QXmlStreamReader x(styles);
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"numFmt")
                formats[x.attributes().value("numFmtId").toInt()] = x.attributes().value("formatCode").toString();
            if (x.isStartElement() && x.name() == u"cellXfs")
                inCellXfs = true;
            if (x.isEndElement() && x.name() == u"cellXfs")
                inCellXfs = false;
            if (inCellXfs && x.isStartElement() && x.name() == u"xf")
                xfs << x.attributes().value("numFmtId").toInt();
        }
    }
    for (int i = 0; i < xfs.size(); ++i)
        book.formatOfStyle[i] = formats.value(xfs[i]);
    QXmlStreamReader x(sheet);
    int row = -1, col = -1;
    XCell cell;
    bool inBreaks = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto a = x.attributes();
            if (x.name() == u"pane") {
                book.frozenRows = a.value("ySplit").toInt();
                book.frozenState = a.value("state").toString();
            } else if (x.name() == u"row") {
                row = a.value("r").toInt() - 1;
            } else if (x.name() == u"c") {
                col = columnOf(a.value("r").toString());
                cell = XCell{a.value("t").toString(), QString(), a.value("s").toInt()};
            } else if (x.name() == u"v" || x.name() == u"t") {
                cell.value += x.readElementText();
            } else if (x.name() == u"rowBreaks") {
                inBreaks = true;
            } else if (inBreaks && x.name() == u"brk") {
                book.breaks << a.value("id").toInt();
            }
        } else if (x.isEndElement() && x.name() == u"c") {
            book.rows[row][col] = cell;
        }
    }
    book.ok = !x.hasError();
    return book;
}

// RFC 4180 read back: fields, quotes doubled inside quoted fields, CRLF lines.
QList<QStringList> readCsv(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            fields << field;
            lines << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return lines;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The journal window on the cash account, 导出Excel pressed, the save dialog
// answered with `file`.
void exportMonth(JournalBooks& books, const QString& file, QString* filter = nullptr)
{
    JournalWindow* journal = books.openJournal();
    journal->accountChosen();
    SetSaveFileHandler([&](const QString& proposed, const QString& f) {
        if (filter)
            *filter = proposed + '|' + f;
        return file;
    });
    journal->exportButton->click();
    SetSaveFileHandler({});
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void journalMonthAsWorkbook();
    void journalMonthAsCsv();
    void bookKeepsItsLinesAndPages();
    void previewExportsItsReport();
    void unwritableFiles_data();
    void unwritableFiles();
    void spreadsheetProgramsRunNoText_data();
    void spreadsheetProgramsRunNoText();
    void proposedFileNamesAreNamesAlone_data();
    void proposedFileNamesAreNamesAlone();
};

void TestExport::init() { InstallSheetExport(); }

void TestExport::cleanup()
{
    SetSaveFileHandler({});
    SetPreviewHandler({});
    SetShowModalHandler({});
}

// The month shown, with its running balance: every amount a number exact to
// the cent (sums that a double cannot add exactly too), the summaries byte
// for byte, the titles frozen, the columns wide enough for their texts.
void TestExport::journalMonthAsWorkbook()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const QString tricky = QStringLiteral("购办公用品，\"加急\"\n第二行");
    entry(books, kCash, QDate(2004, 3, 1), 1, 0.1, 0, QStringLiteral("收款"));
    entry(books, kCash, QDate(2004, 3, 2), 2, 0.2, 0, tricky);
    entry(books, kCash, QDate(2004, 3, 3), 3, 1234567.89, 0, QStringLiteral("大额"));
    entry(books, kCash, QDate(2004, 3, 4), 4, 0, 0.3, QStringLiteral("付款"));
    // A summary that reads as a date is the summary's text all the same.
    entry(books, kCash, QDate(2004, 3, 5), 5, 0.01, 0, QStringLiteral("2024-03-31"));
    QTemporaryDir dir;
    const QString file = dir.path() + "/月.xlsx";
    QString asked;
    MessageRecorder person;
    exportMonth(books, file, &asked);
    QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('\n')));
    // Excel first, CSV second in the dialog.
    QVERIFY2(asked.endsWith(QStringLiteral("|Excel 工作簿 (*.xlsx);;CSV (逗号分隔) (*.csv)")), qPrintable(asked));
    QCOMPARE(filesIn(dir.path()), QStringList{"月.xlsx"});

    const ReadBook b = readBook(file);
    QVERIFY(b.ok);
    QCOMPARE(b.text(0, 0), QStringLiteral("现金日记帐"));
    const int head = b.find(0, QStringLiteral("月"));
    QVERIFY(head > 0);
    QCOMPARE(b.frozenRows, head + 1);
    QCOMPARE(b.frozenState, QStringLiteral("frozen"));
    QStringList titles;
    for (int c = 0; c < 12; ++c)
        titles << b.text(head, c);
    QCOMPARE(titles.mid(0, 8), (QStringList{"月", "日", "凭证编号", "摘要", "借方", "贷方", "余额", "方向"}));
    const struct {
        int day;
        QString summary;
        qint64 debit, credit, balance;
    } expected[] = {{1, "收款", 10, 0, 10},
                    {2, tricky, 20, 0, 30},
                    {3, "大额", 123456789, 0, 123456819},
                    {4, "付款", 0, 30, 123456789},
                    {5, "2024-03-31", 1, 0, 123456790}};
    int row = head + 1;
    for (const auto& e : expected) {
        QCOMPARE(b.text(row, 1), QString::number(e.day));
        QCOMPARE(b.text(row, 3).toUtf8(), e.summary.toUtf8());
        QCOMPARE(b.rows[row][3].type, QStringLiteral("inlineStr"));
        if (e.debit)
            QVERIFY2(b.isAmount(row, 4, e.debit), qPrintable(b.text(row, 4)));
        if (e.credit)
            QVERIFY2(b.isAmount(row, 5, e.credit), qPrintable(b.text(row, 5)));
        QVERIFY2(b.isAmount(row, 6, e.balance), qPrintable(b.text(row, 6)));
        ++row;
    }
    QVERIFY(!b.rows.contains(row));
    // The columns fit: 摘要's widest line is 购办公用品，"加急" (8 wide
    // characters and 2 narrow ones: 18 places), and two to spare.
    const QByteArray sheet = unzipped(file, "xl/worksheets/sheet1.xml");
    QVERIFY2(sheet.contains("<col min=\"4\" max=\"4\" width=\"20."), sheet.left(1500).constData());
}

// The same month, closed, as CSV: the byte-order mark, CRLF lines, the summary with a
// comma, quotes and a line break quoted, amounts as plain numbers.
void TestExport::journalMonthAsCsv()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const QString tricky = QStringLiteral("购办公用品，\"加急\",\n第二行");
    entry(books, kCash, QDate(2004, 3, 2), 1, 12345.6, 0, tricky);
    entry(books, kCash, QDate(2004, 3, 5), 2, 0, 0.05, QStringLiteral("手续费"));
    // A closed month, which refuses every change, exports all the same.
    books.exec("update 日记帐 set 结帐 = 1");
    QTemporaryDir dir;
    const QString file = dir.path() + "/月.csv";
    MessageRecorder person;
    exportMonth(books, file);
    QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('\n')));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(bytes.contains("\"购办公用品，\"\"加急\"\",\n第二行\""));
    const QList<QStringList> lines = readCsv(bytes.mid(3));
    for (const QStringList& l : lines)
        QCOMPARE(l.size(), 12);
    int head = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].value(0) == QStringLiteral("月"))
            head = i;
    QVERIFY(head > 0);
    QCOMPARE(lines.size(), head + 3);
    QCOMPARE(lines[head + 1].mid(0, 8), (QStringList{"3", "2", "1", tricky, "12345.60", "", "12345.60", "借"}));
    QCOMPARE(lines[head + 2].mid(0, 8), (QStringList{"3", "5", "2", "手续费", "", "0.05", "12345.55", "借"}));
}

// The book of a span over pages and months, from its preview's 导出Excel:
// the sheet holds the work table's lines in order, 承前页, 小计, 累计 and
// 本月累计 among them, its amounts exact, each printed page starting a page
// of the sheet, and the footer's print date a date.
void TestExport::bookKeepsItsLinesAndPages()
{
    JournalBooks books;
    books.addAccount(kCash, kCash);
    entry(books, kCash, QDate(2003, 12, 31), 1, 1000.01, 0, QStringLiteral("期初"));
    int voucher = 0;
    for (int k = 1; k <= 60; ++k) {
        const QDate d = QDate(2004, 1, 1).addDays(k - 1);  // 2004-01-01 to 2004-02-29
        voucher = (k == 1 || d.day() == 1) ? 1 : voucher + 1;
        entry(books, kCash, d, voucher, k % 3 ? 0.07 * k : 0, k % 3 ? 0 : 1.01 * k, QStringLiteral("摘要%1").arg(k));
    }
    QTemporaryDir dir;
    const QString file = dir.path() + "/帐本.xlsx";
    JournalWindow* journal = books.openJournal();
    QStringList workLines;  // 摘要|借方|贷方|余额 of the work table
    int pages = 0;
    MessageRecorder person;
    SetSaveFileHandler([&](const QString&, const QString&) { return file; });
    SetPreviewHandler([&](Report& r) {
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        q.exec("select 摘要, 借方, 贷方, 余额 from 日记帐打印 order by rowid");
        while (q.next())
            workLines << QStringList{CellOf(q, 0).toString(), CellOf(q, 1).toString(), CellOf(q, 2).toString(),
                                     CellOf(q, 3).toString()}
                             .join('|');
        ReportPreview preview(r);
        pages = preview.pageCount();
        QAction* sheet = preview.findChild<QAction*>(QStringLiteral("exportSheet"));
        if (sheet)
            sheet->trigger();
        return 0;
    });
    SetShowModalHandler([&](QDialog* d) {
        if (auto* f = qobject_cast<JournalSearchDialog*>(d)) {
            f->fromCalendar->setSelectedDate(QDate(2004, 1, 1));
            f->toCalendar->setSelectedDate(QDate(2004, 2, 29));
            f->okButton->click();
        }
        return int(QDialog::Rejected);
    });
    journal->buttonClicked(ListCommand::BookPrint);
    QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('\n')));
    QVERIFY(pages >= 3);
    QVERIFY(QFileInfo::exists(file));

    const ReadBook b = readBook(file);
    QVERIFY(b.ok);
    // The columns: 月 日 凭证编号 摘要 备注 借方 贷方 方向 余额.
    const int head = b.find(3, QStringLiteral("摘要"));
    QVERIFY(head >= 0);
    QCOMPARE(b.text(head, 5), QStringLiteral("借方"));
    QCOMPARE(b.text(head, 8), QStringLiteral("余额"));
    QVERIFY(b.frozenRows > head);
    QCOMPARE(b.frozenState, QStringLiteral("frozen"));
    int row = b.frozenRows;
    QStringList kinds;
    QList<int> pageStarts;
    for (int i = 0; i < workLines.size(); ++i, ++row) {
        const QStringList w = workLines[i].split('|');
        QCOMPARE(b.text(row, 3), w[0]);
        for (int k = 1; k <= 3; ++k) {
            const int col = k == 1 ? 5 : k == 2 ? 6 : 8;
            if (w[k].isEmpty()) {
                QVERIFY(b.text(row, col).isEmpty());
                continue;
            }
            qint64 cents = 0;
            QVERIFY(ReadAmountText(w[k], cents));
            QVERIFY2(b.isAmount(row, col, cents), qPrintable(QStringLiteral("row %1: %2 for %3").arg(row).arg(b.text(row, col), w[k])));
        }
        if (!w[0].startsWith(QStringLiteral("摘要")))
            kinds << w[0];
        if (i % 26 == 0 && i > 0)
            pageStarts << row;
    }
    QCOMPARE(b.breaks, pageStarts);
    QCOMPARE(b.breaks.size(), pages - 1);
    for (const char* kind : {"月初余额", "小计", "累计", "承前页", "本月累计"})
        QVERIFY2(kinds.contains(QString::fromUtf8(kind)), qPrintable(kinds.join(' ')));
    QCOMPARE(kinds.first(), QStringLiteral("月初余额"));
    QCOMPARE(kinds.last(), QStringLiteral("本月累计"));
    QCOMPARE(kinds.indexOf(QStringLiteral("累计")) + 1, kinds.indexOf(QStringLiteral("承前页")));
    // The footer under the lines, its print date a date.
    const int footer = b.find(0, QStringLiteral("单位名称："), row);
    QVERIFY(footer >= row);
    bool dated = false;
    for (int c = 0; c < 9; ++c)
        dated = dated || b.isDate(footer, c, St.OperationDate);
    QVERIFY2(dated, qPrintable(b.rows.value(footer).value(8).value));
}

// A preview has the button; the sheet has the report's name, its
// column titles and its lines, a sum an exact amount.
void TestExport::previewExportsItsReport()
{
    Report r;
    r.setName(QStringLiteral("查找日记帐"));
    r.setOrientation(QPageLayout::Landscape);
    r.title(10).text(2, 2, 270, QStringLiteral("查找日记帐")).bold().align(Qt::AlignHCenter);
    ReportBand& head = r.columnHeader(9);
    ReportBand& row = r.detail(9);
    head.text(2, 1, 20, QStringLiteral("日期")).bold();
    head.text(30, 1, 100, QStringLiteral("摘要")).bold();
    head.text(140, 1, 30, QStringLiteral("借方")).bold();
    row.field(2, 1, 20, QStringLiteral("日期"));
    row.field(30, 1, 100, QStringLiteral("摘要")).clip();
    row.field(140, 1, 30, QStringLiteral("借方")).format("#,###,##0.00").align(Qt::AlignRight);
    // A figure printed as it is stored, right-aligned: an amount too.
    row.field(180, 1, 30, QStringLiteral("金额")).align(Qt::AlignRight);
    row.field(215, 1, 30, QStringLiteral("备注"));
    r.summary(9).text(30, 1, 0, QStringLiteral("合计"));
    r.summary(9).runningSum(140, 1, 30, QStringLiteral("借方")).align(Qt::AlignRight);

    class Rows : public ReportRows {
    public:
        int count() const override { return 3; }
        int column(const QString& n) const override { return QStringList{"日期", "摘要", "借方", "金额", "备注"}.indexOf(n); }
        QVariant value(int row, int col) const override
        {
            const QVariantList rows[3] = {{"2004-03-01", "一", 0.1, 1234.5, "2004-03-31"},
                                          {"2004-03-02", "二", 0.2, 0.07, ""},
                                          {"2004-03-03", "三", 1e12, -2.675, ""}};
            return rows[row][col];
        }
    } rows;
    r.setRows(&rows);
    QTemporaryDir dir;
    const QString file = dir.path() + "/查找.xlsx";
    SetSaveFileHandler([&](const QString& proposed, const QString&) {
        return proposed == QStringLiteral("查找日记帐.xlsx") ? file : QString();
    });
    MessageRecorder person;
    ReportPreview preview(r);
    QAction* sheet = preview.findChild<QAction*>(QStringLiteral("exportSheet"));
    QVERIFY(sheet);
    QCOMPARE(sheet->text(), QStringLiteral("导出Excel"));
    sheet->trigger();
    QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('\n')));
    const ReadBook b = readBook(file);
    QVERIFY(b.ok);
    QCOMPARE(b.text(0, 0), QStringLiteral("查找日记帐"));
    QCOMPARE(b.text(1, 0), QStringLiteral("日期"));
    QCOMPARE(b.text(1, 2), QStringLiteral("借方"));
    QCOMPARE(b.frozenRows, 2);
    QVERIFY(b.isDate(2, 0, QDate(2004, 3, 1)));
    // Only the column of dates holds dates: a remark that reads as one is its text.
    QCOMPARE(b.rows[2][4].type, QStringLiteral("inlineStr"));
    QCOMPARE(b.text(2, 4), QStringLiteral("2004-03-31"));
    QCOMPARE(b.text(3, 1), QStringLiteral("二"));
    QVERIFY(b.isAmount(2, 2, 10));
    QVERIFY(b.isAmount(4, 2, 100000000000000LL));
    QVERIFY(b.isAmount(2, 3, 123450));
    QVERIFY(b.isAmount(3, 3, 7));
    QVERIFY(b.isAmount(4, 3, -268));
    QCOMPARE(b.text(5, 1), QStringLiteral("合计"));
    QVERIFY(b.isAmount(5, 2, 100000000000030LL));

    // Without the export installed (a program that has none), no button.
    SetSheetExportHandler({});
    ReportPreview bare(r);
    QVERIFY(!bare.findChild<QAction*>(QStringLiteral("exportSheet")));
}

void TestExport::unwritableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder that cannot be written") << "read-only" << "里写入文件（文件夹不存在、是只读的或者没有权限）";
    QTest::newRow("a folder that does not exist") << "missing" << "里写入文件（文件夹不存在、是只读的或者没有权限）";
    QTest::newRow("a file to replace that is locked") << "locked" << "是只读的或者正被别的程序使用，不能覆盖";
    QTest::newRow("a full disk") << "full" << "磁盘空间不足";
    QTest::newRow("a full disk, CSV") << "full csv" << "磁盘空间不足";
}

// Each is told in Chinese in an error box; nothing is left in the folder,
// and a file that was there stays as it was.
void TestExport::unwritableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    JournalBooks books;
    books.addAccount(kCash, kCash);
    // Enough lines that a workbook outgrows a small disk.
    Transaction lines(DataModule1->ADOC);
    for (int k = 1; k <= 3000; ++k)
        entry(books, kCash, QDate(2004, 3, 1 + k % 28), k, k * 1.01, 0, QStringLiteral("较长的摘要%1").arg(k) + QString(60, QChar(0x6c34)));
    lines.commit();
    QTemporaryDir place;
    const QString folder = place.path() + "/";
    QString target = folder + "月.xlsx";
    std::unique_ptr<ReadOnlyPath> readOnly;
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        readOnly.reset();
        if (mounted)
            QProcess::execute("umount", {folder});
    });
    if (kind == "read-only") {
        readOnly = std::make_unique<ReadOnlyPath>(folder);
        if (!readOnly->ok())
            QSKIP(qPrintable(readOnly->why()));
    } else if (kind == "missing") {
        target = folder + "没有的文件夹/月.xlsx";
    } else if (kind == "locked") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("别人的文件");
        f.close();
        readOnly = std::make_unique<ReadOnlyPath>(target);
        if (!readOnly->ok())
            QSKIP(qPrintable(readOnly->why()));
    } else if (kind.startsWith("full")) {
        if (kind.endsWith("csv"))
            target = folder + "月.csv";
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
            QSKIP("cannot mount a small file system here to fill");
        mounted = true;
    }
    const QStringList before = filesIn(folder);
    QFile existing(target);
    const QByteArray was = existing.open(QIODevice::ReadOnly) ? existing.readAll() : QByteArray();
    existing.close();

    MessageRecorder person;
    exportMonth(books, target);
    QCOMPARE(person.messages.size(), 1);
    const ShownMessage m = person.messages[0];
    QVERIFY2(m.text.startsWith(QStringLiteral("导出失败！\n")) && m.text.contains(reason), qPrintable(m.text));
    QCOMPARE(m.flags, int(MB_ICONERROR));
    QCOMPARE(m.title, QStringLiteral("导出Excel"));
    QCOMPARE(filesIn(folder), before);
    QFile after(target);
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), was);
}

void TestExport::spreadsheetProgramsRunNoText_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("workbook") << "xlsx";
    QTest::newRow("CSV") << "csv";
}

// Texts that a spreadsheet program would take for formulas, written to a
// file and opened in a real one (Gnumeric's ssconvert, which reads the file
// and writes what each cell shows): every text shows as it is, none is
// computed. (One column: Gnumeric guesses a CSV file's separator from the
// characters its lines share, and the texts themselves would mislead it.)
void TestExport::spreadsheetProgramsRunNoText()
{
    QFETCH(QString, suffix);
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty())
        QSKIP("Gnumeric's ssconvert is not installed (scripts/setup.sh installs it)");
    const QStringList texts = {QStringLiteral("=1+1"), QStringLiteral("=2+3"), QStringLiteral("=HYPERLINK(\"http://x\",\"点\")"),
                               QStringLiteral("+1+1"), QStringLiteral("-2+3"), QStringLiteral("@SUM(A1)"),
                               QStringLiteral("\t=3+4"), QStringLiteral("\r=5+6"), QStringLiteral("收款，=1+1"),
                               QStringLiteral("-"), QStringLiteral("'引号")};
    class Texts : public SheetSource {
    public:
        explicit Texts(const QStringList& texts) : m_texts(texts) {}
        QString name() const override { return QStringLiteral("摘要"); }
        int columnCount() const override { return 1; }
        void lines(const std::function<void(const SheetLine&)>& sink) override
        {
            for (const QString& text : m_texts) {
                SheetLine line;
                line.cells = {SheetCell::textCell(0, text)};
                sink(line);
            }
        }

    private:
        QStringList m_texts;
    } sheet(texts);
    QTemporaryDir dir;
    const QString file = dir.filePath("摘要." + suffix);
    QCOMPARE(WriteSheetFile(sheet, file), QString());
    const QString shown = dir.filePath("shown.csv");
    QProcess gnumeric;
    gnumeric.start(ssconvert, {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), file, shown});
    QVERIFY(gnumeric.waitForFinished(60000));
    QVERIFY2(gnumeric.exitCode() == 0, gnumeric.readAllStandardError().constData());
    QFile f(shown);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    if (!bytes.contains("\r\n"))
        bytes.replace("\n", "\r\n");
    QList<QStringList> lines = readCsv(bytes);
    QCOMPARE(lines.size(), texts.size());
    for (QString text : texts) {
        // A workbook keeps a carriage return as "_x000D_", which Gnumeric shows as it is.
        if (suffix == "xlsx")
            text.replace('\r', QStringLiteral("_x000D_"));
        QCOMPARE(lines.takeFirst(), QStringList{text});
    }
}

void TestExport::proposedFileNamesAreNamesAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("month");   // the journal's proposal
    QTest::addColumn<QString>("report");  // a report's, without its suffix
    QTest::newRow("up and out") << "../../x" << "现金日记帐 ....x 2004年3月.xlsx" << "x报表";
    QTest::newRow("Windows' separators") << "..\\..\\x" << "现金日记帐 ....x 2004年3月.xlsx" << "x报表";
    QTest::newRow("a folder from the root") << "/etc/x" << "现金日记帐 etcx 2004年3月.xlsx" << "etcx报表";
    QTest::newRow("a drive") << "C:x" << "现金日记帐 Cx 2004年3月.xlsx" << "Cx报表";
    QTest::newRow("nothing but separators") << "../.." << "现金日记帐 .... 2004年3月.xlsx" << "报表";
}

// A file name proposed from a name of the books (an account's in the
// journal's 导出Excel, a report's in its preview's PDF and sheet) names a
// file in the folder the dialog shows, never a path elsewhere.
void TestExport::proposedFileNamesAreNamesAlone()
{
    QFETCH(QString, name);
    QFETCH(QString, month);
    QFETCH(QString, report);
    JournalBooks books;
    books.addAccount(name, kCash);
    QString asked;
    exportMonth(books, QString(), &asked);
    QCOMPARE(asked.section('|', 0, 0), month);

    Report r;
    r.setName(name + QStringLiteral("报表"));
    r.title(10).text(2, 2, 100, QStringLiteral("报表"));
    QStringList names;
    SetSaveFileHandler([&names](const QString& file, const QString&) {
        names << file;
        return QString();
    });
    ReportPreview preview(r);
    preview.saveAsPdf();
    preview.exportSheet();
    QCOMPARE(names, QStringList({report + ".pdf", report + ".xlsx"}));
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
