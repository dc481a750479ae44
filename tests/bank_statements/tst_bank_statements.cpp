// Bank statements: files of several banks' layouts read into lines (CSV in
// UTF-8 and GBK, XLSX, XLS), bad files refused, lines imported per month
// with duplicates skipped and the running balance checked, matched with the
// journal, and the reconciliation statement's items made from what stayed
// unmatched.

#include "JournalFixture.h"
#include "Person.h"
#include "bank_statements/BankStatementCommands.h"
#include "bank_statements/ColumnMappingDialog.h"
#include "bank_statements/StatementFile.h"
#include "bank_statements/StatementImport.h"
#include "bank_statements/StatementMatching.h"
#include "bank_statements/StatementMatchingWindow.h"
#include "core/Announcements.h"
#include "core/BookVersion.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/SqlDialect.h"
#include "CreateDatabase.h"
#include "journal/Accounts.h"
#include "journal/JournalRows.h"
#include "masterdata/Units.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "reconciliation/ReconciliationStatement.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>
#include <QUuid>

#include <xlsxwriter.h>
#include <zlib.h>

namespace {

const QString kAccount = QStringLiteral("工行");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

// The first bank's layout: two title rows (an empty line between), 借方/贷方发生额,
// a total row; amounts with separators.
const char* const kBankA =
    "中国工商银行 对帐单\n"
    "\n"
    "帐号：1202000000,户名：青石工作组,币种：人民币\n"
    "交易日期,摘要,借方发生额,贷方发生额,余额,对方户名,对方帐号,流水号\n"
    "2004-03-02,货款,,\"1,200.50\",\"2,200.50\",青石公司,6222000011,ICBC001\n"
    "2004-03-05,电费,300.25,,\"1,900.25\",供电局,6222000022,ICBC002\n"
    "2004-03-09,利息,,0.07,\"1,900.32\",,,ICBC003\n"
    "合计,,300.25,\"1,200.57\",,,,\n";

// The second bank's: 收入/支出金额 in the other order, newest first, a date
// with its time, numbers kept as text the way Excel wants them, a page total.
const char* const kBankB =
    "交易时间,交易流水号,收入金额,支出金额,账户余额,对方账户名称,对方账号,用途\n"
    "20040309 09:00:00,=\"B003\",,50.00,950.00,某某,=\"6217000033\",手续费\n"
    "20040302 10:20:33,=\"B002\",1000,,1000.00,青石公司,=\"6217000011\",货款\n"
    "本页合计,,1000.00,50.00,,,,\n";

// A month of 工行's statement against its journal (see MatchingBooks).
const char* const kMarch =
    "交易日期,摘要,支出金额,收入金额,余额,对方户名,交易流水号\n"
    "2004-03-02,货款,,1200.50,2200.50,青石公司,M01\n"
    "2004-03-05,电费,300.25,,1900.25,供电局,M02\n"
    "2004-03-05,租金,,500.00,2400.25,甲,M03\n"
    "2004-03-12,利息,,0.07,2400.32,,M04\n"
    "2004-03-15,手续费,20.00,,2380.32,,M05\n"
    "2004-03-20,押金,,500.00,2880.32,乙,M06\n"
    "2004-03-22,退款 青石,,88.00,2968.32,青石公司,M07\n"
    "2004-03-25,转账,60.00,,2908.32,丙,M08\n"
    "合计,,380.25,2288.57,,,\n";

StatementLines linesOf(const StatementTable& table)
{
    return ReadStatementLines(table, GuessMapping(table));
}

QString summaries(const QVector<StatementLine>& lines)
{
    QStringList s;
    for (const StatementLine& l : lines)
        s << QStringLiteral("%1 %2 +%3 -%4 =%5")
                 .arg(l.date.toString(Qt::ISODate), l.summary)
                 .arg(l.receivedCents)
                 .arg(l.paidCents)
                 .arg(l.balanceCents ? QString::number(*l.balanceCents) : QStringLiteral("none"));
    return s.join(QLatin1Char('|'));
}

// An XLSX archive made here, member by member, each deflated as Excel does.
bool writeXlsx(const QString& path, const QMap<QString, QByteArray>& members)
{
    auto le = [](QByteArray& b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray archive, directory;
    for (auto it = members.begin(); it != members.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray& data = it.value();
        QByteArray packed(int(compressBound(uLong(data.size()))) + 16, '\0');
        z_stream z{};
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
        packed.resize(int(z.total_out));
        deflateEnd(&z);
        if (!done)
            return false;
        const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(archive.size());
        auto common = [&](QByteArray& b) {  // version needed .. extra length
            le(b, 20, 2), le(b, 0x800, 2), le(b, 8, 2), le(b, 0, 4);
            le(b, crc, 4), le(b, quint32(packed.size()), 4), le(b, quint32(data.size()), 4);
            le(b, quint32(name.size()), 2), le(b, 0, 2);
        };
        le(archive, 0x04034b50, 4);
        common(archive);
        archive += name + packed;
        le(directory, 0x02014b50, 4);
        le(directory, 20, 2);
        common(directory);
        le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4), le(directory, offset, 4);
        directory += name;
    }
    const quint32 at = quint32(archive.size());
    archive += directory;
    le(archive, 0x06054b50, 4), le(archive, 0, 2), le(archive, 0, 2);
    le(archive, quint32(members.size()), 2), le(archive, quint32(members.size()), 2);
    le(archive, quint32(directory.size()), 4), le(archive, at, 4), le(archive, 0, 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size();
}

QMap<QString, QByteArray> xlsxMembers()
{
    QMap<QString, QByteArray> m;
    m["[Content_Types].xml"] =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    m["xl/workbook.xml"] =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"明细\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
    m["xl/_rels/workbook.xml.rels"] =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId7\" Type=\"worksheet\" Target=\"worksheets/明细.xml\"/></Relationships>";
    m["xl/sharedStrings.xml"] = QStringLiteral(
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>建设银行账户明细</t></si><si><t>交易日期</t></si><si><r><t>摘</t></r><r><t>要</t></r>"
        "<rPh><t>ちゃく</t></rPh></si><si><t>借方发生额</t></si><si><t>贷方发生额</t></si><si><t>余额</t></si>"
        "<si><t>货款</t></si><si><t>总计</t></si></sst>").toUtf8();
    // Dates as Excel serials (38048 is 2004-03-02), amounts as the doubles Excel writes.
    m["xl/worksheets/明细.xml"] = QStringLiteral(
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\" t=\"s\"><v>2</v></c><c r=\"C3\" t=\"s\"><v>3</v></c>"
        "<c r=\"D3\" t=\"s\"><v>4</v></c><c r=\"E3\" t=\"s\"><v>5</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>38048</v></c><c r=\"B4\" t=\"s\"><v>6</v></c>"
        "<c r=\"D4\"><v>300.30000000000001</v></c><c r=\"E4\"><v>1300.3</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><v>38050.5</v></c><c r=\"B5\" t=\"inlineStr\"><is><t>电费</t></is></c>"
        "<c r=\"C5\"><v>0.1</v></c><c r=\"E5\"><v>1300.2</v></c></row>"
        "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>7</v></c><c r=\"C6\"><v>0.1</v></c><c r=\"D6\"><v>300.3</v></c></row>"
        "</sheetData></worksheet>").toUtf8();
    return m;
}

// The bytes of an XLSX archive of xlsxMembers() with its sheet's rows (and
// its shared texts) replaced.
QByteArray xlsxBytes(const QByteArray& rows, const QByteArray& sharedTexts = {})
{
    QMap<QString, QByteArray> members = xlsxMembers();
    QByteArray& sheet = members["xl/worksheets/明细.xml"];
    const qsizetype from = sheet.indexOf("<sheetData>") + qsizetype(strlen("<sheetData>"));
    sheet = sheet.left(from) + rows + sheet.mid(sheet.indexOf("</sheetData>"));
    if (!sharedTexts.isEmpty())
        members["xl/sharedStrings.xml"] = "<?xml version=\"1.0\"?><sst>" + sharedTexts + "</sst>";
    QTemporaryDir dir;
    const QString path = dir.filePath("a.xlsx");
    if (!writeXlsx(path, members))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// abc.xls with its DIMENSIONS record claiming 65,536 rows of 256 columns:
// FreeXL then holds that grid, and the file still has its few cells.
QByteArray xlsClaimingTheWholeSheet()
{
    QFile file(QStringLiteral(SGB_SOURCE_DIR "/tests/bank_statements/fixtures/abc.xls"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // The record: type 0x0200, length 14, first row, last row + 1 (4 bytes each),
    // first column, last column + 1, reserved (2 bytes each).
    const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    if (at < 0)
        return {};
    const char claim[] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bytes.replace(at + 4, sizeof claim, claim, sizeof claim);
    return bytes;
}

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray bytes;
    bytes.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

// 工行 with its journal: 1000.00 brought forward from February, and March's
// entries against kMarch: an exact match, a date shift, two equal amounts on
// different days, 摘要 telling two equal candidates apart, one line and one
// entry too far apart, and an unmatched item of each kind.
class MatchingBooks : public JournalBooks {
public:
    MatchingBooks()
    {
        addAccount(kAccount, "银行");
        addEntry(kAccount, 2004, 2, 20, 1, 1000, 0);
        entry(1, 2, 1200.50, 0, "收青石公司货款");   // = bank 03-02 货款
        entry(2, 8, 0, 300.25, "付电费");            // = bank 03-05 电费, three days later
        entry(3, 6, 500, 0, "收租金");               // = bank 03-05 租金
        entry(4, 19, 500, 0, "收押金");              // = bank 03-20 押金
        entry(5, 28, 800, 0, "存入现金");            // the bank has not received it yet
        entry(6, 29, 0, 150, "开出支票");            // the bank has not paid it yet
        entry(7, 10, 0, 60, "转账");                 // 15 days from the bank's 转账
        entry(8, 21, 88, 0, "青石退款");             // = bank 03-22 退款 青石
        entry(9, 23, 88, 0, "杂项");                 // as near, less alike: stays
    }
    qint64 entry(int voucher, int day, double debit, double credit, const QString& summary)
    {
        const qint64 row = addEntry(kAccount, 2004, 3, day, voucher, debit, credit);
        exec("update 日记帐 set 摘要 = ? where rowid = ?", {summary, row});
        rows[voucher] = row;
        return row;
    }
    QMap<int, qint64> rows;  // voucher -> rowid
};

// Which voucher each statement line of the month went with ("货款=1"), in line order.
QString pairs(const MonthMatching& m)
{
    QMap<qint64, int> voucherOf;
    for (const JournalEntry& e : m.journal)
        voucherOf[e.rowid] = e.voucher;
    QStringList s;
    for (const StatementEntry& l : m.statement)
        s << l.summary + QLatin1Char('=') + (l.journalRow ? QString::number(voucherOf.value(l.journalRow)) : QStringLiteral("-"));
    return s.join(QLatin1Char(' '));
}

QString centsList(const QVector<qint64>& list)
{
    QStringList s;
    for (const qint64 c : list)
        s << QString::number(c);
    return s.join(QLatin1Char(','));
}

// The books put back as version 5 or 6 left them: what version 7 added taken
// away and the version marked, so that opening them runs the upgrades again.
void markBooksAsVersion(JournalBooks& books, int version)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    const QStringList statements = BooksOnServer()
        ? QStringList{"drop trigger 银行对帐单_日记帐月 on 银行对帐单", "drop trigger 银行对帐单_对帐月 on 银行对帐单",
                      "drop trigger 日记帐_对帐 on 日记帐", "drop function 银行对帐单_日记帐月()",
                      "drop function 银行对帐单_对帐月()", "drop function 日记帐_对帐()",
                      "alter table 日记帐 drop column 对帐月", "alter table 银行对帐单 drop column 日记帐月",
                      QStringLiteral("update 帐簿版本 set 版本 = %1").arg(version)}
        : QStringList{"drop trigger 银行对帐单_对帐_更改",
                      "drop trigger 银行对帐单_对帐_删除", "drop trigger 日记帐_对帐_更改", "drop index ix_日记帐_未达",
                      "drop index ix_银行对帐单_未达", "alter table 日记帐 drop column 对帐月",
                      "alter table 银行对帐单 drop column 日记帐月", QStringLiteral("pragma user_version = %1").arg(version)};
    for (const QString& sql : statements)
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
    q.finish();
    (void)books;
}

// A month's matching and figures in one line, to compare one state with another.
QString monthText(int year, int month)
{
    const MonthMatching m = LoadMonth(St.UnitName, kAccount, year, month);
    const ReconciliationFigures f = FiguresOf(m);
    QStringList journal;
    for (const JournalEntry& e : m.journal)
        journal << QStringLiteral("%1%2%3").arg(e.voucher).arg(e.carried ? "c" : "").arg(e.matchedLater ? "l" : "");
    return QStringLiteral("%1 | %2 | %3/%4 %5 %6 %7 %8")
        .arg(pairs(m), journal.join(' '))
        .arg(f.adjustedBookCents())
        .arg(f.adjustedBankCents())
        .arg(centsList(f.bankReceived), centsList(f.bankPaid), centsList(f.bookReceived), centsList(f.bookPaid));
}

QString fixture(const QString& name)
{
    return QStringLiteral(SGB_SOURCE_DIR "/tests/bank_statements/fixtures/") + name;
}

// 导入对帐单 of a file, the columns as guessed; the message it ends with.
QString importByHand(const QString& path)
{
    SetOpenFileHandler([&](const QString&, const QString&) { return path; });
    Person person;
    person.steps << [](QDialog* d) { static_cast<ColumnMappingDialog*>(d)->okButton->click(); };
    ImportBankStatement(nullptr, kAccount);
    SetOpenFileHandler({});
    return person.messages.isEmpty() ? QString() : person.messages.constLast().text;
}

}  // namespace

class TestBankStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void decodesUtf8AndGbk_data();
    void decodesUtf8AndGbk();
    void readsAmountsExactly_data();
    void readsAmountsExactly();
    void readsDates_data();
    void readsDates();
    void readsTwoBanksLayouts();
    void readsXlsx();
    void readsXlsxOfTheExcelWriter();
    void readsXls();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void readsLargeShapesByTheirCells_data();
    void readsLargeShapesByTheirCells();
    void xlsReaderFaultsEndOnlyItsProcess_data();
    void xlsReaderFaultsEndOnlyItsProcess();
    void fuzzedFilesAreReadOrRefused();
    void findsStrayDates_data();
    void findsStrayDates();
    void asksBeforeImportingAStrayDate();
    void remembersTheColumnsPerAccount();
    void importSkipsWhatIsThere();
    void importCountsEqualLines_data();
    void importCountsEqualLines();
    void totalRowsByDateAndSums_data();
    void totalRowsByDateAndSums();
    void findsTheBalanceBreak();
    void matchesByAmountDateAndSummary();
    void generatedItemsBalance();
    void carriesOutstandingItemsIntoTheNextMonth();
    void carriesEntriesBeforeTheFirstLine();
    void closingBalanceIsOfTheLatestLine_data();
    void closingBalanceIsOfTheLatestLine();
    void aDeletedEntryTakesItsMatchAlong();
    void matchesAndUnmatchesByHand();
    void importsFromTheReconciliationWindow();
    void statementGoesWithItsAccountAndUnit();
    void bookOfVersion4GainsTheStatementTables();
    void upgradeClearsMatchesOfGoneEntries();
    void upgradeMarksWhatIsSettled();
};

void TestBankStatements::initTestCase()
{
    // The program finds the reader beside itself; the tests run elsewhere.
    SetXlsReader(QStringLiteral(SGB_BIN_DIR "/XlsCellReader"));
}

void TestBankStatements::decodesUtf8AndGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("refusal");
    const QString text = QString::fromUtf8(kBankA);
    QTest::newRow("UTF-8") << text.toUtf8() << true << QString();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << true << QString();
    QTest::newRow("GBK") << gbk(text) << true << QString();
    // Neither: bytes no text encoding of Chinese gives.
    QTest::newRow("binary") << QByteArray("\x80\xFF\xFE\x00\x81\x30", 6) << false << "GBK/GB18030";
    // Two exports put together: GB18030 would read the UTF-8 lines as other characters.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QByteArray mixed;
    for (int i = 0; i < lines.size(); ++i)
        mixed += (i == 4 || i == 6 ? lines.at(i).toUtf8() : gbk(lines.at(i))) + (i + 1 < lines.size() ? "\n" : "");
    QTest::newRow("GBK with UTF-8 lines") << mixed << false << "第 5、7 行是 UTF-8 编码";
}

void TestBankStatements::decodesUtf8AndGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, refusal);
    QString error;
    const QString text = DecodeStatementText(bytes, &error);
    QCOMPARE(error.isEmpty(), readable);
    QVERIFY2(error.contains(refusal), qPrintable(error));
    if (readable) {
        const StatementLines lines = linesOf(ParseCsv(text));
        QVERIFY2(lines.error.isEmpty(), qPrintable(lines.error));
        QCOMPARE(lines.lines.size(), 3);
        QCOMPARE(lines.lines.at(0).counterName, QStringLiteral("青石公司"));
    } else {
        QVERIFY(text.isEmpty());
    }
}

void TestBankStatements::readsAmountsExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");  // -1: no amount
    QTest::newRow("separators") << "1,234.50" << qint64(123450);
    QTest::newRow("yuan sign") << "￥12" << qint64(1200);
    QTest::newRow("minus") << "-3.1" << qint64(-310);
    QTest::newRow("brackets") << "(3.10)" << qint64(-310);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("dash") << "--" << qint64(0);
    QTest::newRow("trailing zeros") << "12.300" << qint64(1230);
    QTest::newRow("not through a double") << "0.29" << qint64(29);
    QTest::newRow("13 digits") << "9999999999999.99" << qint64(999999999999999);
    QTest::newRow("14 digits") << "12345678901234" << qint64(-1);
    QTest::newRow("a third decimal") << "2.675" << qint64(-1);
    QTest::newRow("words") << "壹佰元" << qint64(-1);
    QTest::newRow("two points") << "1.2.3" << qint64(-1);
    QTest::newRow("separators out of place") << "1,23,4.5" << qint64(-1);
    QTest::newRow("separator after four digits") << "1,2345.00" << qint64(-1);
    QTest::newRow("separators, minus") << "-12,345,678.90" << qint64(-1234567890);
    QTest::newRow("full-width separator") << "1，234.50" << qint64(123450);
}

void TestBankStatements::readsAmountsExactly()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    const std::optional<qint64> read = ParseAmountCents(text);
    QCOMPARE(read.has_value(), cents != -1);
    if (read)
        QCOMPARE(*read, cents);
}

void TestBankStatements::readsDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QDate>("date");
    const QDate d(2004, 3, 2);
    QTest::newRow("iso") << "2004-03-02" << false << d;
    QTest::newRow("slashes") << "2004/3/2" << false << d;
    QTest::newRow("compact") << "20040302" << false << d;
    QTest::newRow("chinese") << "2004年3月2日" << false << d;
    QTest::newRow("with time") << "2004-03-02 10:11:12" << false << d;
    QTest::newRow("serial") << "38048" << true << d;
    QTest::newRow("serial with time") << "38048.75" << true << d;
    QTest::newRow("compact number") << "20040302" << true << d;
    QTest::newRow("no date") << "合计" << false << QDate();
    QTest::newRow("no such day") << "2004-02-30" << false << QDate();
}

void TestBankStatements::readsDates()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(QDate, date);
    StatementCell cell;
    cell.text = text;
    cell.isNumber = number;
    cell.number = text.toDouble();
    QCOMPARE(ParseStatementDate(cell), date);
}

void TestBankStatements::readsTwoBanksLayouts()
{
    // 工商银行 in GBK: the heading row under two title rows; the total row left out.
    StatementTable a = ParseCsv(DecodeStatementText(gbk(QString::fromUtf8(kBankA)), nullptr));
    ColumnMapping ma = GuessMapping(a);
    QCOMPARE(ma.headerRow, 3);
    const int expectedA[kStatementFieldCount] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int f = 0; f < kStatementFieldCount; ++f)
        QCOMPARE(ma.columns[f], expectedA[f]);
    StatementLines la = ReadStatementLines(a, ma);
    QVERIFY2(la.error.isEmpty(), qPrintable(la.error));
    QCOMPARE(la.totalRows, 1);
    QCOMPARE(summaries(la.lines), QStringLiteral("2004-03-02 货款 +120050 -0 =220050|2004-03-05 电费 +0 -30025 =190025|"
                                                 "2004-03-09 利息 +7 -0 =190032"));
    QCOMPARE(la.lines.at(1).serial, QStringLiteral("ICBC002"));
    QCOMPARE(la.lines.at(0).sourceRow, 5);  // the file's line, the empty one counted

    // 建设银行 in UTF-8 with a BOM, newest first: turned round, ="…" unwrapped.
    StatementTable b = ParseCsv(DecodeStatementText(QByteArray("\xEF\xBB\xBF") + kBankB, nullptr));
    ColumnMapping mb = GuessMapping(b);
    QCOMPARE(mb.headerRow, 0);
    QCOMPARE(mb[StatementField::Date], 0);
    QCOMPARE(mb[StatementField::Serial], 1);
    QCOMPARE(mb[StatementField::Received], 2);
    QCOMPARE(mb[StatementField::Paid], 3);
    QCOMPARE(mb[StatementField::Balance], 4);
    QCOMPARE(mb[StatementField::CounterName], 5);
    QCOMPARE(mb[StatementField::CounterAccount], 6);
    QCOMPARE(mb[StatementField::Summary], 7);
    StatementLines lb = ReadStatementLines(b, mb);
    QVERIFY2(lb.error.isEmpty(), qPrintable(lb.error));
    QCOMPARE(lb.totalRows, 1);
    QCOMPARE(summaries(lb.lines), QStringLiteral("2004-03-02 货款 +100000 -0 =100000|2004-03-09 手续费 +0 -5000 =95000"));
    QCOMPARE(lb.lines.at(0).serial, QStringLiteral("B002"));
    QCOMPARE(lb.lines.at(1).counterAccount, QStringLiteral("6217000033"));
    QVERIFY(!FindBalanceBreak(lb.lines));
}

void TestBankStatements::readsXlsx()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("建行.xlsx");
    QVERIFY(writeXlsx(path, xlsxMembers()));
    const StatementTable table = ReadStatementFile(path);
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    // The phonetic run is no part of the heading; rich text runs are joined.
    // Rows keep their numbers: the heading is row 3, after an empty row 2.
    QCOMPARE(GuessMapping(table).headerRow, 2);
    QCOMPARE(HeadingTexts(table, 2).mid(0, 2), QStringList({"交易日期", "摘要"}));
    const StatementLines lines = linesOf(table);
    QVERIFY2(lines.error.isEmpty(), qPrintable(lines.error));
    QCOMPARE(lines.totalRows, 1);
    // Serials as dates (a time of day dropped), Excel's doubles rounded to cents.
    QCOMPARE(summaries(lines.lines), QStringLiteral("2004-03-02 货款 +30030 -0 =130030|2004-03-04 电费 +0 -10 =130020"));

    // Whole archives that are no whole workbook: the sheet missing, a text
    // that is not in the shared strings, a sheet cut short.
    QMap<QString, QByteArray> noSheet = xlsxMembers();
    noSheet.remove("xl/worksheets/明细.xml");
    QMap<QString, QByteArray> noText = xlsxMembers();
    noText["xl/worksheets/明细.xml"].replace("<v>6</v>", "<v>99</v>");
    QMap<QString, QByteArray> cut = xlsxMembers();
    cut["xl/worksheets/明细.xml"].chop(40);
    for (const auto& members : {noSheet, noText, cut}) {
        const QString broken = dir.filePath("坏.xlsx");
        QFile::remove(broken);
        QVERIFY(writeXlsx(broken, members));
        const StatementTable bad = ReadStatementFile(broken);
        QCOMPARE(bad.error, QStringLiteral("文件“坏.xlsx”不是完好的 Excel（XLSX）文件，读不出来。"));
        QVERIFY(bad.rows.isEmpty());
    }
    // A member whose bytes were changed in the archive fails its check.
    const QString flipped = dir.filePath("坏.xlsx");
    QFile::remove(flipped);
    QVERIFY(writeXlsx(flipped, xlsxMembers()));
    QFile f(flipped);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype sheet = bytes.indexOf("xl/worksheets/明细.xml");
    QVERIFY(sheet > 0);
    bytes[sheet + qsizetype(strlen("xl/worksheets/明细.xml")) + 10] ^= 0x55;
    QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
    f.close();
    QVERIFY(!ReadStatementFile(flipped).error.isEmpty());

    // An amount or balance cell holding a number that no money can be (a
    // damaged or crafted cell): the lines are refused with the row named.
    for (const QByteArray& number : {QByteArray("3.476657479350419e+79"), QByteArray("1e13"), QByteArray("-1e300")}) {
        for (const QByteArray& cell : {QByteArray("<v>300.30000000000001</v>"), QByteArray("<v>1300.3</v>")}) {
            QMap<QString, QByteArray> members = xlsxMembers();
            members["xl/worksheets/明细.xml"].replace(cell, "<v>" + number + "</v>");
            const QString path = dir.filePath("大.xlsx");
            QFile::remove(path);
            QVERIFY(writeXlsx(path, members));
            const StatementTable table = ReadStatementFile(path);
            QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
            const StatementLines lines = linesOf(table);
            QVERIFY2(lines.error.contains(QStringLiteral("第 4 行")), qPrintable(number + ": " + lines.error));
        }
    }
}

// A workbook as a spreadsheet program writes it, with shared texts and
// numbers, by the same Excel library the program exports with: both ZIP
// readers and writers stand in one program.
void TestBankStatements::readsXlsxOfTheExcelWriter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("工行.xlsx");
    lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
    QVERIFY(book);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const char* heads[] = {"交易日期", "摘要", "收入金额", "支出金额", "余额"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), heads[c], nullptr);
    worksheet_write_string(sheet, 0, 0, "中国工商银行对帐单", nullptr);
    worksheet_write_string(sheet, 2, 0, "2004-03-02", nullptr);
    worksheet_write_string(sheet, 2, 1, "货款", nullptr);
    worksheet_write_number(sheet, 2, 2, 1200.5, nullptr);
    worksheet_write_number(sheet, 2, 4, 3200.5, nullptr);
    worksheet_write_string(sheet, 3, 0, "2004-03-04", nullptr);
    worksheet_write_string(sheet, 3, 1, "电费", nullptr);
    worksheet_write_number(sheet, 3, 3, 300.25, nullptr);
    worksheet_write_number(sheet, 3, 4, 2900.25, nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    const StatementTable table = ReadStatementFile(path);
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    const ColumnMapping mapping = GuessMapping(table);
    QCOMPARE(mapping.headerRow, 1);
    const StatementLines lines = ReadStatementLines(table, mapping);
    QVERIFY2(lines.error.isEmpty(), qPrintable(lines.error));
    QCOMPARE(summaries(lines.lines), QStringLiteral("2004-03-02 货款 +120050 -0 =320050|2004-03-04 电费 +0 -30025 =290025"));
}

void TestBankStatements::readsXls()
{
    // Made by fixtures/make_xls.pl (Debian's libspreadsheet-writeexcel-perl).
    const StatementTable table = ReadStatementFile(QStringLiteral(SGB_SOURCE_DIR "/tests/bank_statements/fixtures/abc.xls"));
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    const ColumnMapping mapping = GuessMapping(table);
    QCOMPARE(mapping.headerRow, 1);
    const StatementLines lines = ReadStatementLines(table, mapping);
    QVERIFY2(lines.error.isEmpty(), qPrintable(lines.error));
    QCOMPARE(lines.totalRows, 1);
    QCOMPARE(summaries(lines.lines), QStringLiteral("2004-03-02 货款 +120050 -0 =320050|2004-03-04 电费 +0 -30025 =290025|"
                                                    "2004-03-07 利息 +7 -0 =290032"));
    QCOMPARE(lines.lines.at(0).serial, QStringLiteral("A001"));
    QVERIFY(!FindBalanceBreak(lines.lines));
}

void TestBankStatements::refusesBadFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a statement") << "名单.csv" << QByteArray("姓名,年龄\n张三,30\n") << "不像是银行对帐单";
    QTest::newRow("wrong encoding") << "a.csv" << QByteArray("\x80\xFF\xFE\x81\x30,1\n", 7) << "GBK/GB18030";
    QTest::newRow("no amounts") << "b.csv" << QString::fromUtf8("交易日期,摘要,余额\n2004-03-02,货款,100\n").toUtf8()
                                << "找不到金额";
    QTest::newRow("no money in the amounts")
        << "c.csv" << QString::fromUtf8("交易日期,摘要,支出,收入\n2004-03-02,货款,,12.345\n").toUtf8() << "第 2 行的收入金额（贷方）“12.345”不是金额";
    QTest::newRow("no lines") << "d.csv" << QString::fromUtf8("交易日期,摘要,支出,收入\n合计,,0,0\n").toUtf8()
                              << "没有一笔交易";
    QTest::newRow("broken xlsx") << "e.xlsx" << QByteArray("PK\x03\x04 broken") << "不是完好的 Excel（XLSX）文件";
    QTest::newRow("broken xls") << "f.xls" << QByteArray(600, 'x') << "不是完好的 Excel（XLS）文件";
    QTest::newRow("other kind") << "g.pdf" << QByteArray("%PDF") << "只能导入 CSV、XLSX 或 XLS";
    // Files past what a statement can hold, refused before they take the
    // memory they claim.
    QTest::newRow("a row of 300 columns") << "h.csv" << "交易日期,收入" + repeated(",1", 300) + "\n" << "超过 256 列";
    QTest::newRow("6 MB of empty lines") << "i.csv" << QByteArray(6 * 1024 * 1024, '\n') << "超过 500000 行";
    QTest::newRow("a million cells") << "j.csv" << repeated("1,1,1,1,1,1,1,1,1,1\n", 100001)
                                     << "超过 1000000 个有内容的单元格";
    QTest::newRow("a cell at column ALL in 20,000 rows")
        << "k.xlsx" << xlsxBytes(repeated("<row><c r=\"ALL1\"><v>1</v></c></row>", 20000)) << "超过 256 列";
    QTest::newRow("a reference of 100 letters")
        << "l.xlsx" << xlsxBytes("<row r=\"1\"><c r=\"" + QByteArray(100, 'Z') + "1\"><v>1</v></c></row>") << "超过 256 列";
    QTest::newRow("a row numbered past the limit")
        << "m.xlsx" << xlsxBytes("<row r=\"2147483648\"><c r=\"A1\"><v>1</v></c></row>") << "超过 500000 行";
    QTest::newRow("millions of empty shared texts")
        << "n.xlsx" << xlsxBytes("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", repeated("<si/>", 3000000))
        << "解压后太大";
}

void TestBankStatements::refusesBadFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    MatchingBooks books;
    QTemporaryDir dir;
    writeFile(dir.filePath(name), bytes);
    SetOpenFileHandler([&](const QString&, const QString&) { return dir.filePath(name); });
    Person person;
    person.steps << [](QDialog* d) { static_cast<ColumnMappingDialog*>(d)->okButton->click(); };
    QVERIFY(!ImportBankStatement(nullptr, kAccount));
    SetOpenFileHandler({});
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages.at(0).text.contains(message), qPrintable(person.messages.at(0).text));
    QCOMPARE(person.messages.at(0).flags, int(MB_ICONERROR));
    QCOMPARE(person.beeps, 1);
    QCOMPARE(books.scalar("select count(*) from 银行对帐单").toInt(), 0);
    QCOMPARE(books.scalar("select count(*) from 对帐单格式").toInt(), 0);
}

// Files shaped as hostile ones are, but within the limits: read whole, each
// cell where the file has it. (Their memory and time against their size are
// measured by bench_hostile_files.)
void TestBankStatements::readsLargeShapesByTheirCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("width");  // of the last row
    QTest::addColumn<int>("heldCells");
    QTest::addColumn<QString>("lastCell");  // the last row's rightmost
    QTest::newRow("a quoted field of 200,000 quotes")
        << "a.csv" << "\"" + QByteArray(200000, '"') + "\",x" << 1 << 2 << 2 << "x";
    QTest::newRow("an open field of 200,000 quotes")
        << "b.csv" << "1,a" + QByteArray(200000, '"') << 1 << 2 << 2 << "a" + QString(200000, QLatin1Char('"'));
    QTest::newRow("a cell at column IV in 20,000 rows")
        << "c.xlsx" << xlsxBytes(repeated("<row><c r=\"IV1\"><v>7</v></c></row>", 20000)) << 20000 << 256 << 20000 << "7";
    QTest::newRow("an xls claiming 65,536 rows of 256 columns")
        << "d.xls" << xlsClaimingTheWholeSheet() << 6 << 5 << 28 << "1200.57";
}

void TestBankStatements::readsLargeShapesByTheirCells()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(int, width);
    QFETCH(int, heldCells);
    QFETCH(QString, lastCell);
    QVERIFY(!bytes.isEmpty());
    QTemporaryDir dir;
    writeFile(dir.filePath(name), bytes);
    const StatementTable table = ReadStatementFile(dir.filePath(name));
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(table.rows.size(), rows);
    QCOMPARE(table.rows.constLast().size(), width);
    QCOMPARE(table.rows.constLast().at(width - 1).text, lastCell);
    qsizetype held = 0;
    for (const StatementRow& row : table.rows)
        held += row.heldCells();
    QCOMPARE(held, heldCells);
}

// A fault of the .xls reader (FreeXL on a crafted file) ends the reader's
// process: the program refuses the file and goes on. Readers standing in
// for the real one fail each way a process can; the real one meets its
// memory limit on the file that claims a whole sheet.
void TestBankStatements::xlsReaderFaultsEndOnlyItsProcess_data()
{
    QTest::addColumn<QString>("script");  // empty: the real reader
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("killed by a fault") << "kill -SEGV $$" << qint64(0) << "读取程序中途退出了";
    QTest::newRow("aborted") << "kill -ABRT $$" << qint64(0) << "读取程序中途退出了";
    QTest::newRow("output cut short") << "printf 'n\\001'" << qint64(0) << "读取程序中途退出了";
    QTest::newRow("never ends") << "exec sleep 60" << qint64(0) << "内存或时间超过了限度";
    QTest::newRow("no reader") << "-" << qint64(0) << "找不到读取程序";
#if !defined(__SANITIZE_ADDRESS__)
    // (A checking build has no limit on memory: AddressSanitizer reserves its own.)
    QTest::newRow("past its memory") << QString() << qint64(64) * 1024 * 1024 << "内存或时间超过了限度";
#endif
}

void TestBankStatements::xlsReaderFaultsEndOnlyItsProcess()
{
    QFETCH(QString, script);
    QFETCH(qint64, memory);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString file = dir.filePath("整张表.xls");
    writeFile(file, xlsClaimingTheWholeSheet());
    const QString fixture = QStringLiteral(SGB_SOURCE_DIR "/tests/bank_statements/fixtures/abc.xls");
    QString reader = QStringLiteral(SGB_BIN_DIR "/XlsCellReader");
    if (script == QLatin1String("-")) {
        reader = dir.filePath("没有这个程序");
    } else if (!script.isEmpty()) {
        reader = dir.filePath("reader.sh");
        writeFile(reader, "#!/bin/sh\n" + script.toUtf8() + "\n");
        QVERIFY(QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    XlsReaderLimits limits;
    limits.wallSeconds = 2;
    if (memory)
        limits.memoryBytes = memory;
    SetXlsReader(reader, limits);
    const StatementTable table = ReadStatementFile(script.isEmpty() ? file : fixture);
    SetXlsReader(QStringLiteral(SGB_BIN_DIR "/XlsCellReader"));
    QVERIFY2(table.error.contains(refusal), qPrintable(table.error));
    QVERIFY(table.rows.isEmpty());
    // The program reads the next file as before.
    QCOMPARE(ReadStatementFile(fixture).rows.size(), 6);
}

namespace {

// One mutation of a seed, as a fuzzer makes them: bits flipped, bytes set to
// edge values, runs deleted, duplicated or moved, quotes and separators
// thrown in.
QByteArray mutated(QByteArray bytes, QRandomGenerator& random)
{
    const int steps = 1 + int(random.bounded(8));
    for (int s = 0; s < steps; ++s) {
        const qsizetype size = bytes.size();
        const qsizetype at = size ? qsizetype(random.bounded(quint64(size))) : 0;
        const qsizetype length = size ? 1 + qsizetype(random.bounded(quint64(std::min<qsizetype>(size - at, 64)))) : 0;
        switch (random.bounded(8)) {
        case 0:
            if (size)
                bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
            break;
        case 1: {
            static const char edges[] = {0, '\x7f', '\x80', '\xff', '"', ',', '\n', '\r', '=', '<', '>', '&', '\t'};
            if (size)
                bytes[at] = edges[random.bounded(int(sizeof edges))];
            break;
        }
        case 2:
            bytes.remove(at, length);
            break;
        case 3:
            bytes.insert(at, bytes.mid(at, length).repeated(1 + int(random.bounded(50))));
            break;
        case 4:
            bytes.insert(qsizetype(random.bounded(quint64(size + 1))), bytes.mid(at, length));
            break;
        case 5:
            bytes.insert(at, QByteArray(1 + int(random.bounded(300)), random.bounded(2) ? '"' : ','));
            break;
        case 6:
            if (size >= 4)  // a length or an offset set to an edge value
                for (int i = 0; i < 4 && at + i < size; ++i)
                    bytes[at + i] = random.bounded(2) ? '\xff' : '\0';
            break;
        default:
            bytes.insert(at, random.bounded(2) ? QByteArray("ZZZZZZZZZZZZZZZZ") : QByteArray("99999999999"));
            break;
        }
    }
    return bytes;
}

}  // namespace

// A mutation loop over the three readers, for a bounded time (a few seconds;
// SGB_FUZZ_SECONDS longer, as CI's checking build runs it): every mutated
// file is read whole or refused with a message, within the limits, and the
// columns and lines are read from what was read. The sanitizers of the
// checking build stop it at any read past a buffer or undefined operation.
void TestBankStatements::fuzzedFilesAreReadOrRefused()
{
    const int seconds = qEnvironmentVariableIsSet("SGB_FUZZ_SECONDS") ? qEnvironmentVariableIntValue("SGB_FUZZ_SECONDS") : 3;
    const quint32 seed = qEnvironmentVariableIsSet("SGB_FUZZ_SEED") ? quint32(qEnvironmentVariableIntValue("SGB_FUZZ_SEED"))
                                                                    : QRandomGenerator::global()->generate();
    qInfo("fuzzing for %d s from seed %u (SGB_FUZZ_SEED repeats it)", seconds, seed);
    QRandomGenerator random(seed);
    QFile xls(QStringLiteral(SGB_SOURCE_DIR "/tests/bank_statements/fixtures/abc.xls"));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray xlsSeed = xls.readAll();
    const QMap<QString, QByteArray> members = xlsxMembers();
    const QList<QByteArray> csvSeeds = {gbk(QString::fromUtf8(kBankA)), QByteArray(kBankB), QByteArray(kMarch)};
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    int runs = 0, read = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        QString path;
        const int kind = int(random.bounded(10));
        if (kind < 5) {
            path = dir.filePath(QStringLiteral("f%1.csv").arg(runs));
            writeFile(path, mutated(csvSeeds.at(int(random.bounded(int(csvSeeds.size())))), random));
        } else if (kind < 9) {
            // The XML of one member mutated and packed whole (so that it is
            // read past its checksum), or the archive's own bytes mutated.
            path = dir.filePath(QStringLiteral("f%1.xlsx").arg(runs));
            QMap<QString, QByteArray> m = members;
            const QString member = kind < 8 ? (random.bounded(2) ? QStringLiteral("xl/worksheets/明细.xml")
                                                                 : QStringLiteral("xl/sharedStrings.xml"))
                                            : QString();
            if (!member.isEmpty())
                m[member] = mutated(m[member], random);
            QVERIFY(writeXlsx(path, m));
            if (member.isEmpty()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray archive = mutated(f.readAll(), random);
                f.close();
                writeFile(path, archive);
            }
        } else {
            path = dir.filePath(QStringLiteral("f%1.xls").arg(runs));
            writeFile(path, mutated(xlsSeed, random));
        }
        const StatementTable table = ReadStatementFile(path);
        ++runs;
        if (!table.error.isEmpty()) {
            QVERIFY2(table.rows.isEmpty(), qPrintable(path));
            QFile::remove(path);
            continue;
        }
        ++read;
        QVERIFY(table.rows.size() <= kStatementMostRows);
        for (const StatementRow& row : table.rows)
            QVERIFY(row.size() <= kStatementMostColumns);
        const StatementLines lines = ReadStatementLines(table, GuessMapping(table));
        if (lines.error.isEmpty())
            FindBalanceBreak(lines.lines);
        QFile::remove(path);
    }
    qInfo("%d files, %d of them read", runs, read);
    QVERIFY(runs > 0);
}

void TestBankStatements::findsStrayDates_data()
{
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<int>("stray");  // -1: none
    QTest::addColumn<bool>("afterOperationDate");
    const QStringList march = {"2004-03-02", "2004-03-05", "2004-03-20"};
    QTest::newRow("one month") << march << -1 << false;
    QTest::newRow("a year") << QStringList{"2003-07-01", "2003-08-09", "2003-09-30", "2004-01-02", "2003-10-10",
                                           "2003-11-11", "2003-12-12"}
                            << -1 << false;
    QTest::newRow("9999-12-31") << march + QStringList{"9999-12-31"} << 3 << true;
    QTest::newRow("a quiet month between") << QStringList{"2004-01-05", "2004-03-02", "2004-03-20"} << -1 << false;
    QTest::newRow("two quiet months between") << QStringList{"2004-03-02", "2003-12-05", "2004-03-20"} << 1 << false;
    QTest::newRow("newest first, one from last year")
        << QStringList{"2004-03-20", "2004-03-05", "2003-03-02", "2004-03-01"} << 2 << false;
    QTest::newRow("after the operation date") << QStringList{"2004-03-02", "2004-03-31"} << 1 << true;
}

void TestBankStatements::findsStrayDates()
{
    QFETCH(QStringList, dates);
    QFETCH(int, stray);
    QFETCH(bool, afterOperationDate);
    QVector<StatementLine> lines;
    for (const QString& d : dates) {
        StatementLine l;
        l.date = QDate::fromString(d, Qt::ISODate);
        lines << l;
    }
    const std::optional<StrayDate> found = FindStrayDate(lines, QDate(2004, 3, 30));
    QCOMPARE(found ? found->index : -1, stray);
    if (found) {
        QCOMPARE(found->afterOperationDate, afterOperationDate);
        if (!afterOperationDate)
            QCOMPARE(found->firstMonth.month(), 3);
    }
}

// A mistyped year in March's statement: the import names the line and asks;
// 否 imports nothing.
void TestBankStatements::asksBeforeImportingAStrayDate()
{
    MatchingBooks books;
    SetOperationDate(QDate(2004, 3, 31));
    QString text = QString::fromUtf8(kMarch);
    text.replace(QStringLiteral("2004-03-20,押金"), QStringLiteral("9999-12-31,押金"));
    text.replace(QStringLiteral(",2880.32,"), QStringLiteral(",,"));  // no balance to break
    QTemporaryDir dir;
    writeFile(dir.filePath("三月.csv"), gbk(text));
    SetOpenFileHandler([&](const QString&, const QString&) { return dir.filePath("三月.csv"); });
    Person person;
    person.answers << IDNO;
    person.steps << [](QDialog* d) { static_cast<ColumnMappingDialog*>(d)->okButton->click(); };
    QVERIFY(!ImportBankStatement(nullptr, kAccount));
    SetOpenFileHandler({});
    QCOMPARE(person.texts(),
             QStringList({"对帐单第 7 行的日期 9999-12-31 在操作日期 2004-03-31 之后，可能是银行文件有误。是否仍然导入？"}));
    QCOMPARE(person.messages.at(0).flags, int(MB_YESNO | MB_ICONQUESTION));
    QCOMPARE(books.scalar("select count(*) from 银行对帐单").toInt(), 0);
}

void TestBankStatements::remembersTheColumnsPerAccount()
{
    MatchingBooks books;
    books.addAccount("农行", "银行");
    // Both a 摘要 and a 备注: the guess takes 摘要; the cashier takes 备注 and 备注 it stays, for this account only.
    const StatementTable table = ParseCsv(QStringLiteral("交易日期,摘要,备注,收入,支出\n2004-03-02,转入,房租,100,\n"));
    ColumnMapping mapping = GuessMapping(table, RememberedHeadingsOf(St.UnitName, kAccount));
    QCOMPARE(mapping[StatementField::Summary], 1);
    mapping[StatementField::Summary] = 2;
    RememberHeadings(St.UnitName, kAccount, table, mapping);
    // Another file of the bank, the columns moved.
    const StatementTable later = ParseCsv(QStringLiteral("交易日期,收入,支出,备注,摘要\n2004-04-02,100,,水费,转出\n"));
    const ColumnMapping again = GuessMapping(later, RememberedHeadingsOf(St.UnitName, kAccount));
    QCOMPARE(again[StatementField::Summary], 3);
    QCOMPARE(ReadStatementLines(later, again).lines.at(0).summary, QStringLiteral("水费"));
    QCOMPARE(GuessMapping(later, RememberedHeadingsOf(St.UnitName, "农行"))[StatementField::Summary], 4);

    // The dialog shows the guess and hands back what the cashier picks.
    ColumnMappingDialog dialog;
    Person person;
    person.steps << [](QDialog* d) {
        auto* md = static_cast<ColumnMappingDialog*>(d);
        // Index 0 is （不导入）, index n the n-th column.
        QCOMPARE(md->fieldBoxes[int(StatementField::Summary)]->currentIndex(), 2);
        QCOMPARE(md->rowsView->rowCount(), 2);
        QCOMPARE(md->rowsView->item(1, 2)->text(), QStringLiteral("房租"));
        // Two fields on one column are refused, and the dialog stays.
        md->fieldBoxes[int(StatementField::Summary)]->setCurrentIndex(1);
        md->okButton->click();
        QCOMPARE(md->result(), int(QDialog::Rejected));
        md->fieldBoxes[int(StatementField::Summary)]->setCurrentIndex(3);
        md->okButton->click();
    };
    ColumnMapping chosen = GuessMapping(table);
    QVERIFY(dialog.choose(table, &chosen));
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages.at(0).text, QStringLiteral("第 1 列指定给了两项，请改正！"));
    QCOMPARE(person.messages.at(0).flags, int(MB_ICONEXCLAMATION));
    QCOMPARE(chosen[StatementField::Summary], 2);
}

void TestBankStatements::importSkipsWhatIsThere()
{
    MatchingBooks books;
    const StatementLines march = linesOf(ParseCsv(QString::fromUtf8(kMarch)));
    QVERIFY(march.error.isEmpty());
    ImportCount first = ImportStatementLines(St.UnitName, kAccount, march.lines);
    QCOMPARE(first.imported, 8);
    QCOMPARE(first.skipped, 0);
    QCOMPARE(first.months, (QVector<QPair<int, int>>{{2004, 3}}));
    // The same file again: nothing new.
    ImportCount again = ImportStatementLines(St.UnitName, kAccount, march.lines);
    QCOMPARE(again.imported, 0);
    QCOMPARE(again.skipped, 8);
    // A later export overlapping it: a known 流水号 under a new balance, a known
    // line without its 流水号, and two new lines, one in April.
    QVector<StatementLine> later = {march.lines.at(6), march.lines.at(7), march.lines.at(7), march.lines.at(7)};
    later[0].balanceCents = 1;
    later[1].serial.clear();
    later[2].serial = "M09";
    later[2].date = QDate(2004, 3, 31);
    later[3].serial = "A01";
    later[3].date = QDate(2004, 4, 1);
    ImportCount overlap = ImportStatementLines(St.UnitName, kAccount, later);
    QCOMPARE(overlap.imported, 2);
    QCOMPARE(overlap.skipped, 2);
    QCOMPARE(books.joined("select 行号 || ':' || 流水号 from 银行对帐单 where 月 = 3 order by 行号", {}, " "),
             QStringLiteral("1:M01 2:M02 3:M03 4:M04 5:M05 6:M06 7:M07 8:M08 9:M09"));
    QCOMPARE(books.joined("select 行号, 收入, 支出, 余额 from 银行对帐单 where 月 = 4"), QStringLiteral("1,0,60,2908.32"));
    // A statement of another account is another statement.
    books.addAccount("农行", "银行");
    QCOMPARE(ImportStatementLines(St.UnitName, "农行", march.lines).imported, 8);
}

// Statements without a balance or 流水号: equal lines of one day are each a
// payment of their own; only as many as an earlier import stored are skipped.
void TestBankStatements::importCountsEqualLines_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("told");  // imported/skipped, per import
    QTest::addColumn<int>("equalLines");    // the 35.00 lines stored at the end
    QTest::newRow("two equal lines") << QStringList{"two_equal_lines.csv"} << QStringList{"3/0"} << 2;
    QTest::newRow("three after two") << QStringList{"two_equal_lines.csv", "three_equal_lines.csv"}
                                     << QStringList{"3/0", "1/3"} << 3;
    QTest::newRow("two after three") << QStringList{"three_equal_lines.csv", "two_equal_lines.csv"}
                                     << QStringList{"4/0", "0/3"} << 3;
    QTest::newRow("the same file again") << QStringList{"three_equal_lines.csv", "three_equal_lines.csv"}
                                         << QStringList{"4/0", "0/4"} << 3;
}

void TestBankStatements::importCountsEqualLines()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, told);
    QFETCH(int, equalLines);
    JournalBooks books;
    books.addAccount(kAccount, "银行");
    for (int i = 0; i < files.size(); ++i) {
        const QStringList counts = told.at(i).split('/');
        QCOMPARE(importByHand(fixture(files.at(i))),
                 QStringLiteral("导入了 %1 行，其中 0 行与日记帐自动对上；已经导入过的 %2 行没有再导入。")
                     .arg(counts.at(0), counts.at(1)));
    }
    QCOMPARE(books.scalar("select count(*) from 银行对帐单 where 支出 = 35").toInt(), equalLines);
    QCOMPARE(books.joined("select distinct 行号 from 银行对帐单 order by 行号").split(',').size(), equalLines + 1);
}

// A 摘要 may begin with 合计, 小计 or 累计: such a dated line is a line when
// its balance follows from the line above, or, without balances, when its
// amounts are not the sums of the lines above.
void TestBankStatements::totalRowsByDateAndSums_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("totals");
    QTest::newRow("with a balance") << "totals_with_balance.csv"
                                    << "2004-03-01 货款 +100000 -0 =100000|2004-03-02 累计利息结息 +120 -0 =100120|"
                                       "2004-03-03 合计转入 青石公司 +20000 -0 =120120|2004-03-04 小计款退回 +0 -5000 =115120"
                                    << 2;
    QTest::newRow("without a balance") << "totals_without_balance.csv"
                                       << "2004-03-01 货款 +100000 -0 =none|2004-03-02 合计转入 +20000 -0 =none|"
                                          "2004-03-20 累计利息 +300 -0 =none"
                                       << 2;
}

void TestBankStatements::totalRowsByDateAndSums()
{
    QFETCH(QString, file);
    QFETCH(QString, lines);
    QFETCH(int, totals);
    const StatementTable table = ReadStatementFile(fixture(file));
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    const StatementLines read = linesOf(table);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(summaries(read.lines), lines);
    QCOMPARE(read.totalRows, totals);
}

void TestBankStatements::findsTheBalanceBreak()
{
    QString text = QString::fromUtf8(kMarch);
    text.remove(QStringLiteral("2004-03-12,利息,,0.07,2400.32,,M04\n"));
    const StatementLines lines = linesOf(ParseCsv(text));
    const std::optional<BalanceBreak> gap = FindBalanceBreak(lines.lines);
    QVERIFY(gap);
    QCOMPARE(gap->index, 3);
    QCOMPARE(lines.lines.at(gap->index).sourceRow, 5);
    QCOMPARE(gap->expectedCents, qint64(238025));
    QCOMPARE(gap->foundCents, qint64(238032));

    // Importing it asks; 否 leaves the books as they were, 是 imports.
    MatchingBooks books;
    SetOperationDate(QDate(2004, 3, 31));
    QTemporaryDir dir;
    writeFile(dir.filePath("gap.csv"), gbk(text));
    SetOpenFileHandler([&](const QString&, const QString&) { return dir.filePath("gap.csv"); });
    for (const int answer : {int(IDNO), int(IDYES)}) {
        Person person;
        person.answers << answer;
        person.steps << [](QDialog* d) { static_cast<ColumnMappingDialog*>(d)->okButton->click(); };
        QCOMPARE(ImportBankStatement(nullptr, kAccount), answer == IDYES);
        QCOMPARE(person.messages.at(0).flags, int(MB_YESNO | MB_ICONQUESTION));
        QVERIFY2(person.messages.at(0).text.startsWith(
                     QStringLiteral("对帐单第 5 行（2004-03-15）的余额是 2,380.32，按上一行的余额和本行的收支应是 2,380.25，相差 0.07。")),
                 qPrintable(person.messages.at(0).text));
        QCOMPARE(books.scalar("select count(*) from 银行对帐单").toInt(), answer == IDYES ? 7 : 0);
    }
    SetOpenFileHandler({});
}

void TestBankStatements::matchesByAmountDateAndSummary()
{
    MatchingBooks books;
    ImportStatementLines(St.UnitName, kAccount, linesOf(ParseCsv(QString::fromUtf8(kMarch))).lines);
    // A wider window reaches the 转账 fifteen days away; the setting's default does not.
    MonthMatching month = LoadMonth(St.UnitName, kAccount, 2004, 3);
    QCOMPARE(ProposeMatches(month, 15).size(), 6);
    QCOMPARE(MatchWindowDays(), 5);
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 3, MatchWindowDays()), 5);
    month = LoadMonth(St.UnitName, kAccount, 2004, 3);
    QCOMPARE(pairs(month), QStringLiteral("货款=1 电费=2 租金=3 利息=- 手续费=- 押金=4 退款 青石=8 转账=-"));
    // Matching again keeps what is matched and finds nothing new.
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 3, 5), 0);
    // A match whose entry changed its amount no longer holds, and is cleared.
    books.exec("update 日记帐 set 借方 = 499 where rowid = ?", {books.rows[3]});
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 3, 5), 0);
    QVERIFY(books.scalar("select 日记帐行 from 银行对帐单 where 流水号 = 'M03'").isNull());
    QCOMPARE(pairs(LoadMonth(St.UnitName, kAccount, 2004, 3)).section(' ', 2, 2), QStringLiteral("租金=-"));
}

void TestBankStatements::generatedItemsBalance()
{
    MatchingBooks books;
    ImportStatementLines(St.UnitName, kAccount, linesOf(ParseCsv(QString::fromUtf8(kMarch))).lines);
    MatchMonth(St.UnitName, kAccount, 2004, 3, 5);
    const ReconciliationFigures f = FiguresOf(LoadMonth(St.UnitName, kAccount, 2004, 3));
    QCOMPARE(f.journalClosingCents, qint64(366625));
    QCOMPARE(f.statementClosingCents.value_or(-1), qint64(290832));
    QCOMPARE(centsList(f.bankReceived), QStringLiteral("7"));
    QCOMPARE(centsList(f.bankPaid), QStringLiteral("2000,6000"));
    QCOMPARE(centsList(f.bookReceived), QStringLiteral("80000,8800"));
    QCOMPARE(centsList(f.bookPaid), QStringLiteral("15000,6000"));
    QCOMPARE(f.adjustedBookCents(), qint64(358632));
    QCOMPARE(f.adjustedBankCents(), qint64(358632));

    // An item typed by hand before is replaced.
    books.exec("insert into 银行余额调节表 (项目编号, 单位名称, 科目名称, 年, 月, 企业合计) values (1, ?, ?, 2004, 3, 5)",
               {St.UnitName, kAccount});
    QVERIFY(WriteReconciliationItems(St.UnitName, kAccount, 2004, 3, f));
    QCOMPARE(books.joined("select 项目编号 || ' ' || coalesce(企业项目, '') || ' ' || coalesce(企业金额, '') || ' / '"
                          " || coalesce(银行项目, '') || ' ' || coalesce(银行金额, '')"
                          " from 银行余额调节表 where 科目名称 = '工行' order by 项目编号",
                          {}, "|"),
             QStringLiteral("1 企业银行存款日记账余额 3,666.25 / 银行对账单余额 2,908.32|"
                            "2 加：银行已收、企业未收款 0.07 / 加：企业已收、银行未收款 800.00|"
                            "3 减：银行已付，企业未付款 20.00 / 加：企业已收、银行未收款 88.00|"
                            "4 减：银行已付，企业未付款 60.00 / 减：企业已付、银行未付款 150.00|"
                            "5   / 减：企业已付、银行未付款 60.00"));
    // The two adjusted balances of the items, as the statement's report sums them.
    QCOMPARE(ToCents(books.scalar("select sum(企业合计) from 银行余额调节表 where 科目名称 = '工行'")), qint64(358632));
    QCOMPARE(ToCents(books.scalar("select sum(银行合计) from 银行余额调节表 where 科目名称 = '工行'")), qint64(358632));

    // Without a balance on the statement there is nothing to start from.
    ReconciliationFigures none = f;
    none.statementClosingCents.reset();
    QVERIFY(!WriteReconciliationItems(St.UnitName, kAccount, 2004, 3, none));
    QCOMPARE(books.scalar("select count(*) from 银行余额调节表").toInt(), 5);
}

void TestBankStatements::carriesOutstandingItemsIntoTheNextMonth()
{
    MatchingBooks books;
    ImportStatementLines(St.UnitName, kAccount, linesOf(ParseCsv(QString::fromUtf8(kMarch))).lines);
    MatchMonth(St.UnitName, kAccount, 2004, 3, 5);
    // April's statement: the cash paid in on 3/28 and the cheque of 3/29 reach the bank.
    const StatementLines april = linesOf(ParseCsv(QStringLiteral("交易日期,摘要,支出,收入,余额\n"
                                                                 "2004-04-01,现金存入,,800.00,3708.32\n"
                                                                 "2004-04-02,支票,150.00,,3558.32\n")));
    QCOMPARE(ImportStatementLines(St.UnitName, kAccount, april.lines).imported, 2);
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 4, 5), 2);
    const MonthMatching m = LoadMonth(St.UnitName, kAccount, 2004, 4);
    QCOMPARE(pairs(m), QStringLiteral("利息=- 手续费=- 转账=- 现金存入=5 支票=6"));
    const ReconciliationFigures f = FiguresOf(m);
    QCOMPARE(f.journalClosingCents, qint64(366625));
    QCOMPARE(f.statementClosingCents.value_or(-1), qint64(355832));
    QCOMPARE(centsList(f.bankReceived), QStringLiteral("7"));
    QCOMPARE(centsList(f.bankPaid), QStringLiteral("2000,6000"));
    QCOMPARE(centsList(f.bookReceived), QStringLiteral("8800"));
    QCOMPARE(centsList(f.bookPaid), QStringLiteral("6000"));
    QCOMPARE(f.adjustedBookCents(), qint64(358632));
    QCOMPARE(f.adjustedBankCents(), qint64(358632));
    // March, as it stood at its end, is as it was: what cleared in April was outstanding then.
    const ReconciliationFigures march = FiguresOf(LoadMonth(St.UnitName, kAccount, 2004, 3));
    QCOMPARE(centsList(march.bookReceived), QStringLiteral("80000,8800"));
    QCOMPARE(centsList(march.bookPaid), QStringLiteral("15000,6000"));
    QCOMPARE(march.adjustedBookCents(), march.adjustedBankCents());
    // Matching March again does not take the entries April's lines hold.
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 3, 30), 1);  // only the 转账, now within reach
    QCOMPARE(books.scalar("select count(*) from 银行对帐单 where 日记帐行 = ?", {books.rows[5]}).toInt(), 1);
}

// May's statement begins on 05-06; a payment of 05-01 and a cheque of 05-03
// that the bank has not cleared by 05-31 are outstanding in June.
void TestBankStatements::carriesEntriesBeforeTheFirstLine()
{
    JournalBooks books(QDate(2004, 6, 15));
    books.addAccount(kAccount, "银行");
    books.addEntry(kAccount, 2004, 4, 20, 1, 10000, 0);
    const qint64 payment = books.addEntry(kAccount, 2004, 5, 1, 1, 0, 2000);
    const qint64 cheque = books.addEntry(kAccount, 2004, 5, 3, 2, 0, 3000);
    books.addEntry(kAccount, 2004, 5, 6, 3, 500, 0);
    const StatementLines statement = linesOf(ParseCsv(QStringLiteral("交易日期,摘要,支出,收入,余额\n"
                                                                     "2004-05-06,货款,,500.00,10500.00\n"
                                                                     "2004-06-02,手续费,10.00,,10490.00\n")));
    QCOMPARE(ImportStatementLines(St.UnitName, kAccount, statement.lines).imported, 2);
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 5, 5), 1);
    const MonthMatching june = LoadMonth(St.UnitName, kAccount, 2004, 6);
    QList<qint64> carried;
    for (const JournalEntry& e : june.journal)
        carried << e.rowid;
    QCOMPARE(carried, (QList<qint64>{payment, cheque}));
    const ReconciliationFigures f = FiguresOf(june);
    QCOMPARE(centsList(f.bookPaid), QStringLiteral("200000,300000"));
    QCOMPARE(f.adjustedBookCents(), qint64(549000));
    QCOMPARE(f.adjustedBankCents(), qint64(549000));
}

// The month's closing balance is that of its latest line, whatever order the
// files were imported in.
void TestBankStatements::closingBalanceIsOfTheLatestLine_data()
{
    QTest::addColumn<QString>("firstHalf");
    QTest::addColumn<QString>("secondHalf");
    QTest::addColumn<qint64>("closing");
    QTest::newRow("second half first") << "2004-03-02,,50.00,1050.00\n2004-03-09,,50.00,1100.00\n"
                                       << "2004-03-16,,200.00,1300.00\n2004-03-30,,50.00,1350.00\n" << qint64(135000);
    QTest::newRow("a day in both halves") << "2004-03-02,,50.00,1050.00\n2004-03-15,,50.00,1100.00\n"
                                          << "2004-03-15,,200.00,1300.00\n2004-03-15,30.00,,1270.00\n"
                                          << qint64(127000);
}

void TestBankStatements::closingBalanceIsOfTheLatestLine()
{
    QFETCH(QString, firstHalf);
    QFETCH(QString, secondHalf);
    QFETCH(qint64, closing);
    JournalBooks books;
    books.addAccount(kAccount, "银行");
    const QString heading = QStringLiteral("交易日期,支出,收入,余额\n");
    for (const QString& half : {secondHalf, firstHalf}) {
        const StatementLines lines = linesOf(ParseCsv(heading + half));
        QVERIFY2(lines.error.isEmpty(), qPrintable(lines.error));
        QCOMPARE(ImportStatementLines(St.UnitName, kAccount, lines.lines).imported, 2);
    }
    QCOMPARE(LoadMonth(St.UnitName, kAccount, 2004, 3).statementClosingCents.value_or(-1), closing);
}

// A matched entry deleted: the line is unmatched, and stays so when a new
// entry of the same money takes the freed rowid (as the book file gives it).
void TestBankStatements::aDeletedEntryTakesItsMatchAlong()
{
    MatchingBooks books;
    ImportStatementLines(St.UnitName, kAccount, linesOf(ParseCsv(QString::fromUtf8(kMarch))).lines);
    MatchMonth(St.UnitName, kAccount, 2004, 3, 5);
    const qint64 refund = books.rows[8];  // matched with 退款 青石
    QCOMPARE(books.scalar("select 日记帐行 from 银行对帐单 where 流水号 = 'M07'").toLongLong(), refund);
    DeleteJournalEntry(St.UnitName, kAccount, 2004, 3, books.rows[9]);
    DeleteJournalEntry(St.UnitName, kAccount, 2004, 3, refund);
    QVERIFY(books.scalar("select 日记帐行 from 银行对帐单 where 流水号 = 'M07'").isNull());
    const qint64 again = books.addEntry(kAccount, 2004, 3, 22, 8, 88, 0);
    if (!BooksOnServer())
        QCOMPARE(again, refund);  // the freed rowid, given again
    QCOMPARE(books.scalar("select count(*) from 银行对帐单 where 日记帐行 is not null").toInt(), 4);
    QCOMPARE(pairs(LoadMonth(St.UnitName, kAccount, 2004, 3)),
             QStringLiteral("货款=1 电费=2 租金=3 利息=- 手续费=- 押金=4 退款 青石=- 转账=-"));
}

void TestBankStatements::matchesAndUnmatchesByHand()
{
    MatchingBooks books;
    ImportStatementLines(St.UnitName, kAccount, linesOf(ParseCsv(QString::fromUtf8(kMarch))).lines);
    MatchMonth(St.UnitName, kAccount, 2004, 3, 5);
    StatementMatchingWindow window;
    Person person;
    QString shownBefore, shownAfter;
    // Each hand match and unmatch is told to the windows that show the account's figures.
    QSignalSpy written(&Announce(), &Announcements::booksWritten);
    person.steps << [&](QDialog*) {
        QCOMPARE(window.pairsView->rowCount(), 5);
        QCOMPARE(window.statementView->rowCount(), 3);
        QCOMPARE(window.journalView->rowCount(), 4);
        shownBefore = window.balanceBox->text();
        // The 转账 lines, 15 days apart: matched by hand.
        window.statementView->selectRow(2);
        window.journalView->selectRow(2);
        QCOMPARE(window.statementView->item(2, 2)->text(), QStringLiteral("转账"));
        QCOMPARE(window.journalView->item(2, 2)->text(), QStringLiteral("转账"));
        window.matchButton->click();
        QCOMPARE(window.pairsView->rowCount(), 6);
        QCOMPARE(written.size(), 1);
        const BooksWritten told = written.at(0).at(0).value<BooksWritten>();
        QCOMPARE(told.unit, St.UnitName);
        QCOMPARE(told.accounts, QStringList{kAccount});
        QCOMPARE(told.tables, QStringList{"银行对帐单"});
        // Lines of different money are refused.
        window.statementView->selectRow(0);  // 利息 0.07
        window.journalView->selectRow(0);    // 存入现金 800
        window.matchButton->click();
        QCOMPARE(window.pairsView->rowCount(), 6);
        // 货款 taken apart.
        window.pairsView->selectRow(0);
        window.unmatchButton->click();
        QCOMPARE(window.pairsView->rowCount(), 5);
        QCOMPARE(written.size(), 2);  // the refused pair told nothing
        shownAfter = window.balanceBox->text();
        window.closeButton->click();
    };
    QVERIFY(!window.OpenFor(kAccount));
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages.at(0).text, QStringLiteral("两边的金额或收支方向不同，不能对上！"));
    QCOMPARE(person.messages.at(0).flags, int(MB_ICONEXCLAMATION));
    QCOMPARE(person.beeps, 1);
    QCOMPARE(books.scalar("select 日记帐行 from 银行对帐单 where 流水号 = 'M08'").toLongLong(), books.rows[7]);
    QVERIFY(books.scalar("select 日记帐行 from 银行对帐单 where 流水号 = 'M01'").isNull());
    QVERIFY2(shownBefore.endsWith(QStringLiteral("平衡")), qPrintable(shownBefore));
    // Taking a pair apart leaves it on both sides: still balanced.
    QVERIFY2(shownAfter.endsWith(QStringLiteral("平衡")), qPrintable(shownAfter));
}

void TestBankStatements::importsFromTheReconciliationWindow()
{
    MatchingBooks books;
    SetOperationDate(QDate(2004, 3, 31));  // March's statement, at the month's end
    QTemporaryDir dir;
    writeFile(dir.filePath("三月.csv"), gbk(QString::fromUtf8(kMarch)));
    SetOpenFileHandler([&](const QString&, const QString&) { return dir.filePath("三月.csv"); });
    ReconciliationStatement statement;
    QVERIFY(statement.importButton->isVisibleTo(&statement));
    Person person;
    QString balance;
    // At the statement: 导入对帐单, then the same file again (every line skipped).
    person.steps << [&] {
        statement.importButton->click();
        balance = statement.balanceBox->text();
        statement.importButton->click();
    } << [](QDialog* d) { static_cast<ColumnMappingDialog*>(d)->okButton->click(); }
                 << [](QDialog* d) {
                        auto* w = static_cast<StatementMatchingWindow*>(d);
                        QCOMPARE(w->pairsView->rowCount(), 5);
                        w->generateButton->click();
                        w->closeButton->click();
                    }
                 << [](QDialog* d) { static_cast<ColumnMappingDialog*>(d)->okButton->click(); }
                 << [](QDialog* d) { static_cast<StatementMatchingWindow*>(d)->closeButton->click(); };
    statement.OpenFor(kAccount);
    SetOpenFileHandler({});
    QCOMPARE(person.texts(), QStringList({"导入了 8 行，其中 5 行与日记帐自动对上；已经导入过的 0 行没有再导入。",
                                          "生成调节表将替换本月调节表里原有的全部项目，是否继续？",
                                          "导入了 0 行，其中 0 行与日记帐自动对上；已经导入过的 8 行没有再导入。"}));
    QCOMPARE(books.scalar("select count(*) from 银行余额调节表").toInt(), 5);
    QCOMPARE(balance, QStringLiteral("调节后的存款余额：企业 3,586.32，银行 3,586.32，平衡"));
    QCOMPARE(books.scalar("select count(*) from 对帐单格式 where 科目名称 = '工行'").toInt(), kStatementFieldCount);
    // A difference shows in red.
    books.exec("update 银行余额调节表 set 企业合计 = 企业合计 + 1 where 项目编号 = 1");
    statement.FormShow();
    QCOMPARE(statement.balanceBox->text(), QStringLiteral("调节后的存款余额：企业 3,587.32，银行 3,586.32，相差 1.00"));
    QVERIFY(statement.balanceBox->styleSheet().contains("red"));
}

void TestBankStatements::statementGoesWithItsAccountAndUnit()
{
    MatchingBooks books;
    const StatementTable table = ParseCsv(QString::fromUtf8(kMarch));
    ImportStatementLines(St.UnitName, kAccount, linesOf(table).lines);
    RememberHeadings(St.UnitName, kAccount, table, GuessMapping(table));
    auto counts = [&] {
        return books.joined("select distinct 单位名称 || '/' || 科目名称 from 银行对帐单") + ' '
            + books.joined("select distinct 单位名称 || '/' || 科目名称 from 对帐单格式");
    };
    const qint64 row = books.scalar("select rowid from 日记帐菜单 where 科目名称 = ?", {kAccount}).toLongLong();
    ChangeAccount(St.UnitName, row, Account{"建行", "人民币", "", "银行"});
    QCOMPARE(counts(), QStringLiteral("青石工作组/建行 青石工作组/建行"));
    QVERIFY(UnitHasBooks(St.UnitName));
    RenameUnitBooks(St.UnitName, "青石二组");
    QCOMPARE(counts(), QStringLiteral("青石二组/建行 青石二组/建行"));
    DeleteAccount("青石二组", "建行");
    QCOMPARE(books.scalar("select count(*) from 银行对帐单").toInt() + books.scalar("select count(*) from 对帐单格式").toInt(), 0);
}

void TestBankStatements::bookOfVersion4GainsTheStatementTables()
{
    SKIP_ON_SERVER();
    TestBooks b;
    QFile::remove(b.dbPath());
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
        db.setDatabaseName(b.dbPath());
        QVERIFY(db.open());
        QString error;
        for (const QString& file : QStringList{SGB_SCHEMA} + UpgradeScripts(SGB_SCHEMA).mid(0, 4)) {
            QFile script(file);
            QVERIFY(script.open(QIODevice::ReadOnly));
            QVERIFY2(RunSqlScript(db, QString::fromUtf8(script.readAll()), &error), qPrintable(error));
        }
        QSqlQuery q(db);
        QVERIFY(q.exec("pragma user_version") && q.next());
        QCOMPARE(q.value(0).toInt(), 4);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    b.openDataModule();
    QCOMPARE(b.scalar("pragma user_version").toInt(), kBookVersion);
    QVERIFY(QFile::exists(b.dbPath() + ".v4.bak"));
    QCOMPARE(b.scalar("select count(*) from sqlite_master where name in ('银行对帐单', '对帐单格式')").toInt(), 2);
}

// A book of version 5: matches of entries deleted before the upgrade, or whose
// rowid an entry of other money took, are cleared by it; from then on a
// deleted entry takes its match along.
void TestBankStatements::upgradeClearsMatchesOfGoneEntries()
{
    MatchingBooks books;
    ImportStatementLines(St.UnitName, kAccount, linesOf(ParseCsv(QString::fromUtf8(kMarch))).lines);
    MatchMonth(St.UnitName, kAccount, 2004, 3, 5);
    markBooksAsVersion(books, 5);
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    for (const char* sql : BooksOnServer() ? QList<const char*>{"drop trigger 银行对帐单_日记帐行_删除 on 日记帐",
                                                                 "drop function 银行对帐单_日记帐行_删除()"}
                                           : QList<const char*>{"drop trigger 银行对帐单_日记帐行_删除"})
        QVERIFY2(q.exec(QString::fromUtf8(sql)), sql);
    q.finish();
    // 货款's entry deleted by version 5; 租金's rowid taken by an entry of other money.
    books.exec("delete from 日记帐 where rowid = ?", {books.rows[1]});
    books.exec("update 银行对帐单 set 日记帐行 = ? where 流水号 = 'M03'", {books.rows[9]});
    MessageRecorder quiet;
    books.openDataModule();
    QCOMPARE(quiet.messages.size(), 0);
    QCOMPARE(BooksOnServer() ? books.scalar("select 版本 from 帐簿版本").toInt() : books.scalar("pragma user_version").toInt(),
             kBookVersion);
    QCOMPARE(books.joined("select 流水号 from 银行对帐单 where 日记帐行 is not null order by 流水号"),
             QStringLiteral("M02,M06,M07"));
    DeleteJournalEntry(St.UnitName, kAccount, 2004, 3, books.rows[4]);
    QVERIFY(books.scalar("select 日记帐行 from 银行对帐单 where 流水号 = 'M06'").isNull());
}

// A book of version 6 with matches within months and across them (April's
// lines clearing March's entries, a line of March cleared by an entry of
// April): the upgrade marks what each match settles, so that every month
// reads as it did before.
void TestBankStatements::upgradeMarksWhatIsSettled()
{
    MatchingBooks books;
    ImportStatementLines(St.UnitName, kAccount, linesOf(ParseCsv(QString::fromUtf8(kMarch))).lines);
    MatchMonth(St.UnitName, kAccount, 2004, 3, 5);
    const StatementLines april = linesOf(ParseCsv(QStringLiteral("交易日期,摘要,支出,收入,余额\n"
                                                                 "2004-04-01,现金存入,,800.00,3708.32\n"
                                                                 "2004-04-02,支票,150.00,,3558.32\n"
                                                                 "2004-05-03,货款,,70.00,3628.32\n")));
    QCOMPARE(ImportStatementLines(St.UnitName, kAccount, april.lines).imported, 3);
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 4, 5), 2);
    const qint64 late = books.addEntry(kAccount, 2004, 4, 30, 1, 70, 0);
    QCOMPARE(MatchMonth(St.UnitName, kAccount, 2004, 5, 5), 1);  // May's line, April's entry
    const QStringList before{monthText(2004, 3), monthText(2004, 4), monthText(2004, 5), monthText(2004, 6)};
    QVERIFY2(before[1].contains(QStringLiteral("现金存入=5 支票=6")), qPrintable(before[1]));

    markBooksAsVersion(books, 6);
    MessageRecorder quiet;
    books.openDataModule();
    QCOMPARE(quiet.messages.size(), 0);
    QCOMPARE(BooksOnServer() ? books.scalar("select 版本 from 帐簿版本").toInt() : books.scalar("pragma user_version").toInt(),
             kBookVersion);
    QCOMPARE(books.joined("select 凭证编号, 对帐月 from 日记帐 where 年 = 2004 and 对帐月 is not null"
                          " and 对帐月 <> 年 * 100 + 月 order by 对帐月, 凭证编号"),
             QStringLiteral("5,200404,6,200404,1,200405"));
    QCOMPARE(books.scalar("select 日记帐月 from 银行对帐单 where 日记帐行 = ?", {late}).toInt(), 200404);
    const QStringList after{monthText(2004, 3), monthText(2004, 4), monthText(2004, 5), monthText(2004, 6)};
    QCOMPARE(after, before);
}

QTEST_MAIN(TestBankStatements)
#include "tst_bank_statements.moc"
