#include "StatementFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "ZipMembers.h"
#include "platform/ProgramPlaces.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Bank statements are small; a file far larger is no statement, and is not read whole.
constexpr qint64 kLargestFile = 64LL * 1024 * 1024;

StatementTable failed(const QString& why)
{
    StatementTable t;
    t.error = why;
    return t;
}

StatementCell textCell(const QString& text)
{
    StatementCell c;
    c.text = text;
    return c;
}

StatementCell numberCell(double value)
{
    StatementCell c;
    c.isNumber = true;
    c.number = value;
    c.text = QString::number(value, 'g', 15);
    return c;
}

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString tooLargeRefusal(const QString& path)
{
    return QStringLiteral("文件“%1”太大，不像是银行对帐单，没有读。").arg(nameOf(path));
}

// What a statement can hold, counted as its cells are read; the first
// limit passed gives the refusal.
class CellBudget {
public:
    explicit CellBudget(const QString& path) : m_path(path) {}
    bool failed() const { return !refusal.isEmpty(); }
    // A cell at (row, column) that holds something, or only the place of one.
    bool allow(qsizetype row, qsizetype column, bool holds)
    {
        if (failed())
            return false;
        if (row >= kStatementMostRows)
            refusal = QStringLiteral("文件“%1”超过 %2 行，不像是银行对帐单，没有读。").arg(nameOf(m_path)).arg(kStatementMostRows);
        else if (column >= kStatementMostColumns)
            refusal = QStringLiteral("文件“%1”第 %2 行有超过 %3 列的内容，不像是银行对帐单，没有读。")
                          .arg(nameOf(m_path))
                          .arg(row + 1)
                          .arg(kStatementMostColumns);
        else if (holds && ++m_cells > kStatementMostCells)
            refusal = QStringLiteral("文件“%1”超过 %2 个有内容的单元格，不像是银行对帐单，没有读。")
                          .arg(nameOf(m_path))
                          .arg(kStatementMostCells);
        return !failed();
    }
    QString refusal;

private:
    QString m_path;
    qint64 m_cells = 0;
};

// The separator the first lines use most, outside quotes.
QChar guessSeparator(const QString& text)
{
    int counts[3] = {0, 0, 0};
    const QChar candidates[3] = {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';')};
    bool quoted = false;
    int lines = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('\n') && ++lines >= 30)
            break;
        for (int i = 0; i < 3; ++i)
            if (!quoted && ch == candidates[i])
                ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

// "AB12" -> 27 (0-based column); -1 when it has no letters. Letters past
// the widest statement give kStatementMostColumns, whatever their number.
int columnOfReference(QStringView ref)
{
    int column = 0;
    int letters = 0;
    for (const QChar ch : ref) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            break;
        column = std::min(column * 26 + (ch.unicode() - 'A' + 1), kStatementMostColumns + 1);
        ++letters;
    }
    return letters ? column - 1 : -1;
}

// The text of the current element and of every <t> inside it, leaving out
// phonetic runs (<rPh>); the reader ends on its end element.
QString collectText(QXmlStreamReader& xml)
{
    QString text;
    int phonetic = 0;
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("rPh"))
            ++phonetic;
        else if (xml.isEndElement() && xml.name() == QLatin1String("rPh"))
            --phonetic;
        else if (xml.isStartElement() && xml.name() == QLatin1String("t") && phonetic == 0)
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

QString attribute(const QXmlStreamReader& xml, QLatin1String name)
{
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

// The archive path of the workbook's first sheet.
QString firstSheetPath(const ZipMembers& zip)
{
    QByteArray bytes;
    QString relation;
    if (zip.read(QStringLiteral("xl/workbook.xml"), &bytes) == ZipMembers::Result::Read) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd() && relation.isEmpty())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet"))
                relation = attribute(xml, QLatin1String("id"));
    }
    if (!relation.isEmpty() && zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &bytes) == ZipMembers::Result::Read) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship")
                || attribute(xml, QLatin1String("Id")) != relation)
                continue;
            const QString target = attribute(xml, QLatin1String("Target"));
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

}  // namespace

const StatementCell& StatementRow::at(qsizetype column) const
{
    static const StatementCell empty;
    const auto it = std::lower_bound(m_cells.cbegin(), m_cells.cend(), column,
                                     [](const Held& h, qsizetype c) { return h.column < c; });
    return it != m_cells.cend() && it->column == column ? it->cell : empty;
}

void StatementRow::set(int column, StatementCell cell)
{
    if (column < 0)
        return;
    m_width = std::max(m_width, qsizetype(column) + 1);
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), column,
                               [](const Held& h, int c) { return h.column < c; });
    const bool holds = cell.isNumber || !cell.text.isEmpty();
    if (it != m_cells.end() && it->column == column) {
        if (holds)
            it->cell = std::move(cell);
        else
            m_cells.erase(it);
    } else if (holds) {
        m_cells.insert(it, Held{column, std::move(cell)});
    }
}

namespace {

// Whether a line of bytes is UTF-8 with Chinese in it (sequences of three
// bytes); a GBK line is that only by a rare accident.
bool isUtf8ChineseLine(QByteArrayView line)
{
    bool chinese = false;
    for (qsizetype i = 0; i < line.size();) {
        const uchar b = uchar(line[i]);
        const int length = b < 0x80 ? 1
                           : b >= 0xC2 && b <= 0xDF ? 2
                           : b >= 0xE0 && b <= 0xEF ? 3
                           : b >= 0xF0 && b <= 0xF4 ? 4
                                                    : 0;
        if (length == 0 || i + length > line.size())
            return false;
        for (int k = 1; k < length; ++k)
            if ((uchar(line[i + k]) & 0xC0) != 0x80)
                return false;
        chinese = chinese || length == 3;
        i += length;
    }
    return chinese;
}

}  // namespace

QString DecodeStatementText(const QByteArray& bytes, QString* error)
{
    QByteArrayView data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(data);
        if (!utf8.hasError())
            return text;
    }
    // Not UTF-8 as a whole: GBK, unless some of its lines are UTF-8 (a file
    // put together from two exports), which GB18030 would read as other
    // characters without a word.
    QList<int> utf8Lines;
    qsizetype start = 0;
    for (int line = 1; start < data.size(); ++line) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        if (isUtf8ChineseLine(data.sliced(start, end - start)))
            utf8Lines << line;
        start = end + 1;
    }
    if (!utf8Lines.isEmpty()) {
        if (error) {
            QStringList named;
            for (qsizetype i = 0; i < utf8Lines.size() && i < 10; ++i)
                named << QString::number(utf8Lines.at(i));
            *error = QStringLiteral("文件的文字混用了两种编码：第 %1%2 行是 UTF-8 编码，其余是 GBK 编码，读出来会是乱码。"
                                    "请从网上银行重新导出对帐单。")
                         .arg(named.join(QStringLiteral("、")),
                              utf8Lines.size() > 10 ? QStringLiteral(" 等 %1").arg(utf8Lines.size()) : QString());
        }
        return {};
    }
    // Qt reads GB18030 through ICU, which this platform's Qt is built with.
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid()) {
        const QString text = gb(data);
        if (!gb.hasError() && !text.contains(QChar::ReplacementCharacter))
            return text;
    }
    if (error)
        *error = QStringLiteral("文件的文字既不是 UTF-8 编码，也不是 GBK/GB18030 编码，读不出来。"
                                "请从网上银行重新导出对帐单。");
    return {};
}

namespace {

// The CSV rows, each field once through: linear in the text. Past a limit,
// *refusal is set and what was read so far is dropped.
StatementTable parseCsv(const QString& text, CellBudget& budget)
{
    StatementTable table;
    const QChar separator = guessSeparator(text);
    StatementRow row;
    QString field;
    bool quoted = false;
    // Whether the field so far is blank, or blank around one '=' (Excel's
    // ="…"), so that a quote here opens a quoted field.
    bool opening = true;
    bool equals = false;
    auto add = [&](QChar ch) {
        field += ch;
        if (ch.isSpace())
            return;
        if (ch == QLatin1Char('=') && !equals)
            equals = true;
        else
            opening = false;
    };
    auto endField = [&] {
        const QString cell = field.trimmed();
        // Empty fields past the widest statement (a spreadsheet's trailing
        // separators) are no content; anything after them is.
        if ((!cell.isEmpty() || row.size() < kStatementMostColumns)
            && budget.allow(table.rows.size(), row.size(), !cell.isEmpty()))
            row << textCell(cell);
        field.clear();
        opening = true;
        equals = false;
    };
    // Empty lines stay as empty rows, so that a row's number is its line's.
    auto endRow = [&] {
        endField();
        table.rows << std::move(row);
        row = StatementRow();
    };
    for (qsizetype i = 0; i < text.size() && !budget.failed(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    add(ch);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                add(ch);
            }
        } else if (ch == QLatin1Char('"')) {
            // ="..." and a tab before the quote are Excel's ways of keeping digits as text.
            if (opening) {
                field.clear();
                quoted = true;
                equals = false;
            } else {
                add(ch);
            }
        } else if (ch == separator) {
            endField();
        } else if (ch == QLatin1Char('\n')) {
            endRow();
        } else if (ch != QLatin1Char('\r')) {
            add(ch);
        }
    }
    if (!budget.failed() && (!field.isEmpty() || !row.isEmpty()))
        endRow();
    if (budget.failed())
        return failed(budget.refusal);
    return table;
}

}  // namespace

StatementTable ParseCsv(const QString& text)
{
    CellBudget budget(QString{});
    return parseCsv(text, budget);
}

StatementTable ReadCsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("打不开文件“%1”：%2").arg(nameOf(path), file.errorString()));
    if (file.size() > kLargestFile)
        return failed(tooLargeRefusal(path));
    QString error;
    const QString text = DecodeStatementText(file.readAll(), &error);
    if (!error.isEmpty())
        return failed(error);
    CellBudget budget(path);
    return parseCsv(text, budget);
}

StatementTable ReadXlsxFile(const QString& path)
{
    const QString broken = QStringLiteral("文件“%1”不是完好的 Excel（XLSX）文件，读不出来。").arg(nameOf(path));
    if (QFileInfo(path).size() > kLargestFile)
        return failed(tooLargeRefusal(path));
    QFile file(path);
    ZipMembers zip;
    if (!file.open(QIODevice::ReadOnly) || !zip.open(file.readAll()))
        return failed(broken);
    auto unreadable = [&](ZipMembers::Result result) {
        return failed(result == ZipMembers::Result::TooLarge
                          ? QStringLiteral("文件“%1”解压后太大（或压缩得异乎寻常地紧），不像是银行对帐单，没有读。").arg(nameOf(path))
                          : broken);
    };

    CellBudget budget(path);
    QStringList shared;
    QByteArray bytes;
    ZipMembers::Result result = zip.read(QStringLiteral("xl/sharedStrings.xml"), &bytes);
    if (result == ZipMembers::Result::Read) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
                // A text no cell could use: more of them than cells a statement has.
                if (!budget.allow(0, 0, true))
                    return failed(budget.refusal);
                shared << collectText(xml).trimmed();
            }
        if (xml.hasError())
            return failed(broken);
        budget = CellBudget(path);
    } else if (result != ZipMembers::Result::Missing) {
        return unreadable(result);
    }
    result = zip.read(firstSheetPath(zip), &bytes);
    if (result != ZipMembers::Result::Read)
        return unreadable(result);

    StatementTable table;
    QXmlStreamReader xml(bytes);
    bytes.clear();
    int rowIndex = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const qint64 r = attribute(xml, QLatin1String("r")).toLongLong(&ok);
            if (ok && r > kStatementMostRows) {
                budget.allow(kStatementMostRows, 0, false);
                return failed(budget.refusal);
            }
            rowIndex = ok && r > 0 ? int(r - 1) : rowIndex + 1;
            if (!budget.allow(rowIndex, 0, false))
                return failed(budget.refusal);
            if (table.rows.size() <= rowIndex)
                table.rows.resize(rowIndex + 1);
            continue;
        }
        if (xml.name() != QLatin1String("c") || rowIndex < 0)
            continue;
        StatementRow& row = table.rows[rowIndex];
        const QString ref = attribute(xml, QLatin1String("r"));
        const int column = ref.isEmpty() ? int(row.size()) : columnOfReference(ref);
        const QString type = attribute(xml, QLatin1String("t"));
        QString value;
        QString inlineText;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                value = xml.readElementText();
            else if (xml.isStartElement() && xml.name() == QLatin1String("is"))
                inlineText = collectText(xml);
            else if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
        }
        StatementCell cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= shared.size())
                return failed(broken);
            cell = textCell(shared.at(index));
        } else if (type == QLatin1String("inlineStr")) {
            cell = textCell(inlineText.trimmed());
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("b")) {
            cell = textCell(value.trimmed());
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            cell = ok ? numberCell(number) : textCell(value.trimmed());
        } else {
            continue;  // a cell with a format and nothing in it
        }
        if (column < 0)
            continue;  // a damaged reference is left out
        const bool holds = cell.isNumber || !cell.text.isEmpty();
        if (!holds)
            continue;
        if (!budget.allow(rowIndex, column, true))
            return failed(budget.refusal);
        row.set(column, std::move(cell));
    }
    if (xml.hasError())
        return failed(broken);
    return table;
}

namespace {

QString g_xlsReader;
XlsReaderLimits g_xlsLimits;

// The cells XlsCellReader writes: for each cell that holds something, its
// kind (1 byte: 'n' a number, 't' a text), row (4), column (2), then the
// number's 8 bytes or the text's length (4) and UTF-8, little-endian; 'e'
// ends them.
class CellStream {
public:
    explicit CellStream(const QByteArray& bytes) : m_bytes(bytes) {}
    bool take(void* out, qsizetype length)
    {
        if (m_at + length > m_bytes.size())
            return false;
        std::memcpy(out, m_bytes.constData() + m_at, size_t(length));
        m_at += length;
        return true;
    }
    template <typename T> bool take(T* out)
    {
        unsigned char raw[sizeof(T)];
        if (!take(raw, sizeof(T)))
            return false;
        T value = 0;
        for (size_t i = sizeof(T); i-- > 0;)
            value = T(value << 8 | raw[i]);
        *out = value;
        return true;
    }
    QByteArrayView text(quint32 length)
    {
        if (m_at + qsizetype(length) > m_bytes.size())
            return {};
        const QByteArrayView t(m_bytes.constData() + m_at, length);
        m_at += length;
        return t;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

}  // namespace

void SetXlsReader(const QString& program, const XlsReaderLimits& limits)
{
    g_xlsReader = program;
    g_xlsLimits = limits;
}

StatementTable ReadXlsFile(const QString& path)
{
    const QString broken = QStringLiteral("文件“%1”不是完好的 Excel（XLS）文件，读不出来。").arg(nameOf(path));
    const QString faulted = QStringLiteral("读文件“%1”时出了错，读取程序中途退出了：文件可能已损坏，或者是有意构造的。没有读。")
                                .arg(nameOf(path));
    const QString exhausted = QStringLiteral("读文件“%1”要用的内存或时间超过了限度，不像是银行对帐单，没有读。").arg(nameOf(path));
    if (QFileInfo(path).size() > kLargestFile)
        return failed(tooLargeRefusal(path));
    const QString program =
        g_xlsReader.isEmpty() ? Places().helpers + QStringLiteral("XlsCellReader") : g_xlsReader;
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({QString::number(g_xlsLimits.memoryBytes), QString::number(g_xlsLimits.processorSeconds), path});
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted())
        return failed(QStringLiteral("不能读 XLS 文件：找不到读取程序 %1。请重新安装本程序。").arg(program));
    // Read as it comes (a pipe holds little), with a time limit of the whole.
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    const qint64 mostOutput = kLargestFile * 4;
    while (reader.state() != QProcess::NotRunning) {
        if (clock.elapsed() > g_xlsLimits.wallSeconds * 1000LL) {
            reader.kill();
            reader.waitForFinished();
            return failed(exhausted);
        }
        reader.waitForReadyRead(100);
        out += reader.readAllStandardOutput();
        if (out.size() > mostOutput) {
            reader.kill();
            reader.waitForFinished();
            return failed(tooLargeRefusal(path));
        }
    }
    out += reader.readAllStandardOutput();
    if (reader.exitStatus() == QProcess::CrashExit) {
        // The processor limit ends it by SIGXCPU (or SIGKILL past the hard limit).
        return failed(faulted);
    }
    switch (reader.exitCode()) {
    case 0:
        break;
    case 3:
        return failed(broken);
    case 4:
        return failed(exhausted);
    default:
        return failed(faulted);
    }

    StatementTable table;
    CellBudget budget(path);
    CellStream cells(out);
    for (;;) {
        quint32 r = 0;
        quint16 c = 0;
        char kind = 0;
        if (!cells.take(&kind, 1))
            return failed(faulted);
        if (kind == 'e')
            break;
        if (!cells.take(&r) || !cells.take(&c))
            return failed(faulted);
        StatementCell cell;
        if (kind == 'n') {
            quint64 raw = 0;
            if (!cells.take(&raw))
                return failed(faulted);
            double value;
            std::memcpy(&value, &raw, sizeof value);
            cell = numberCell(value);
        } else if (kind == 't') {
            quint32 length = 0;
            if (!cells.take(&length))
                return failed(faulted);
            const QByteArrayView text = cells.text(length);
            if (text.size() != qsizetype(length))
                return failed(faulted);
            cell = textCell(QString::fromUtf8(text).trimmed());
        } else {
            return failed(faulted);
        }
        if (!cell.isNumber && cell.text.isEmpty())
            continue;
        if (!budget.allow(qsizetype(r), c, true))
            return failed(budget.refusal);
        if (table.rows.size() <= qsizetype(r))
            table.rows.resize(qsizetype(r) + 1);
        table.rows[r].set(c, std::move(cell));
    }
    if (!cells.atEnd())
        return failed(faulted);
    return table;
}

StatementTable ReadStatementFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The limits keep a file's cost far below the machine's memory; should
    // the machine have less free, the file is refused all the same.
    try {
        if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
            return ReadCsvFile(path);
        if (suffix == QLatin1String("xlsx"))
            return ReadXlsxFile(path);
        if (suffix == QLatin1String("xls"))
            return ReadXlsFile(path);
    } catch (const std::bad_alloc&) {
        return failed(QStringLiteral("读文件“%1”时内存不够，没有读。请关闭别的程序后再试。").arg(nameOf(path)));
    }
    return failed(QStringLiteral("只能导入 CSV、XLSX 或 XLS 格式的对帐单，“%1”不是。").arg(nameOf(path)));
}
