#include "StatementFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "ZipMembers.h"

#include <freexl.h>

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

void putCell(StatementRow& row, int column, const StatementCell& cell)
{
    if (column < 0 || column > 1000)
        return;  // no statement is that wide; a damaged reference is left out
    if (row.size() <= column)
        row.resize(column + 1);
    row[column] = cell;
}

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

// A field as banks write it for Excel: ="001234" or a tab before a long number.
QString cleanField(QString field)
{
    if (field.startsWith(QLatin1Char('\t')))
        field.remove(0, 1);
    return field.trimmed();
}

// "AB12" -> 27 (0-based column); -1 when it has no letters.
int columnOfReference(QStringView ref)
{
    int column = 0;
    int letters = 0;
    for (const QChar ch : ref) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            break;
        column = column * 26 + (ch.unicode() - 'A' + 1);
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
    if (zip.read(QStringLiteral("xl/workbook.xml"), &bytes)) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd() && relation.isEmpty())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet"))
                relation = attribute(xml, QLatin1String("id"));
    }
    if (!relation.isEmpty() && zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &bytes)) {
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

QString DecodeStatementText(const QByteArray& bytes, QString* error)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(data);
        if (!utf8.hasError())
            return text;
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

StatementTable ParseCsv(const QString& text)
{
    StatementTable table;
    const QChar separator = guessSeparator(text);
    StatementRow row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    auto endField = [&] {
        row << textCell(wasQuoted ? field : cleanField(field));
        field.clear();
        wasQuoted = false;
    };
    // Empty lines stay as empty rows, so that a row's number is its line's.
    auto endRow = [&] {
        endField();
        table.rows << row;
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            // ="..." and a tab before the quote are Excel's ways of keeping digits as text.
            const QString before = field.trimmed();
            if (before.isEmpty() || before == QLatin1String("=")) {
                field.clear();
                quoted = true;
                wasQuoted = true;
            } else {
                field += ch;
            }
        } else if (ch == separator) {
            endField();
        } else if (ch == QLatin1Char('\n')) {
            endRow();
        } else if (ch != QLatin1Char('\r')) {
            field += ch;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        endRow();
    for (StatementRow& r : table.rows)
        for (StatementCell& c : r)
            c.text = c.text.trimmed();
    return table;
}

StatementTable ReadCsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("打不开文件“%1”：%2").arg(QFileInfo(path).fileName(), file.errorString()));
    if (file.size() > kLargestFile)
        return failed(QStringLiteral("文件“%1”太大，不是银行对帐单。").arg(QFileInfo(path).fileName()));
    QString error;
    const QString text = DecodeStatementText(file.readAll(), &error);
    if (!error.isEmpty())
        return failed(error);
    return ParseCsv(text);
}

StatementTable ReadXlsxFile(const QString& path)
{
    const QString broken = QStringLiteral("文件“%1”不是完好的 Excel（XLSX）文件，读不出来。").arg(QFileInfo(path).fileName());
    if (QFileInfo(path).size() > kLargestFile)
        return failed(broken);
    QFile file(path);
    ZipMembers zip;
    if (!file.open(QIODevice::ReadOnly) || !zip.open(file.readAll()))
        return failed(broken);

    QStringList shared;
    QByteArray bytes;
    if (zip.read(QStringLiteral("xl/sharedStrings.xml"), &bytes)) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                shared << collectText(xml);
        if (xml.hasError())
            return failed(broken);
    }
    if (!zip.read(firstSheetPath(zip), &bytes))
        return failed(broken);

    StatementTable table;
    QXmlStreamReader xml(bytes);
    int rowIndex = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = attribute(xml, QLatin1String("r")).toInt(&ok);
            rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
            if (rowIndex > 1000000)
                return failed(broken);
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
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= shared.size())
                return failed(broken);
            putCell(row, column, textCell(shared.at(index).trimmed()));
        } else if (type == QLatin1String("inlineStr")) {
            putCell(row, column, textCell(inlineText.trimmed()));
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("b")) {
            putCell(row, column, textCell(value.trimmed()));
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            putCell(row, column, ok ? numberCell(number) : textCell(value.trimmed()));
        }
    }
    if (xml.hasError())
        return failed(broken);
    return table;
}

StatementTable ReadXlsFile(const QString& path)
{
    const QString broken = QStringLiteral("文件“%1”不是完好的 Excel（XLS）文件，读不出来。").arg(QFileInfo(path).fileName());
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return failed(broken);
    }
    StatementTable table;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        freexl_close(handle);
        return failed(broken);
    }
    for (unsigned int r = 0; r < rows && r < 1000000; ++r) {
        StatementRow row;
        for (unsigned short c = 0; c < columns && c < 1000; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                freexl_close(handle);
                return failed(broken);
            }
            StatementCell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell = numberCell(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                cell = numberCell(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell = textCell(QString::fromUtf8(value.value.text_value).trimmed());
                break;
            default:
                break;
            }
            row << cell;
        }
        table.rows << row;
    }
    freexl_close(handle);
    return table;
}

StatementTable ReadStatementFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return ReadCsvFile(path);
    if (suffix == QLatin1String("xlsx"))
        return ReadXlsxFile(path);
    if (suffix == QLatin1String("xls"))
        return ReadXlsFile(path);
    return failed(QStringLiteral("只能导入 CSV、XLSX 或 XLS 格式的对帐单，“%1”不是。").arg(QFileInfo(path).fileName()));
}
