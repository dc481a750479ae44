#include "export/SheetFile.h"

#include "core/BookFile.h"
#include "platform/FileDialogs.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "platform/SheetExport.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <vector>
#include <xlsxwriter.h>

namespace {

const char* const kCaption = "导出Excel";
const char* const kAmountFormat = "#,##0.00";
const char* const kDateFormat = "yyyy-mm-dd";
// Excel keeps no more horizontal page breaks on a sheet.
constexpr std::size_t kMostPageBreaks = 1023;
// Column widths in Excel's characters.
constexpr double kNarrowest = 6, kWidest = 60;

QString cannotWrite(const QString& folder)
{
    return QStringLiteral("不能在文件夹“%1”里写入文件（文件夹不存在、是只读的或者没有权限）。请换一个文件夹。")
        .arg(QDir::toNativeSeparators(folder));
}

QString diskFull()
{
    return QStringLiteral("磁盘空间不足，导出没有完成，也没有留下不完整的文件。请腾出磁盘空间，或者换一个磁盘。");
}

QString notDone(const QString& why)
{
    return QStringLiteral("导出没有完成，也没有留下不完整的文件：\n") + why;
}

// How wide a text shows: a Chinese (wide) character takes two places.
int displayWidth(const QString& text)
{
    int widest = 0, width = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            widest = std::max(widest, width);
            width = 0;
            continue;
        }
        const ushort u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                          || (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
        if (!c.isLowSurrogate())
            width += wide ? 2 : 1;
    }
    return std::max(widest, width);
}

QString amountText(qint64 cents) { return FormatCents(QStringLiteral("0.00"), cents); }

// What a cell shows, for measuring it and for the CSV file.
QString plainText(const SheetCell& c)
{
    switch (c.kind) {
    case SheetCell::Amount: return amountText(c.cents);
    case SheetCell::Date: return c.date.toString(QStringLiteral("yyyy-MM-dd"));
    case SheetCell::Number:
    case SheetCell::Text: return c.text;
    }
    return c.text;
}

int shownWidth(const SheetCell& c)
{
    if (c.kind == SheetCell::Amount)
        return int(FormatCents(QString::fromLatin1(kAmountFormat), c.cents).size());
    return displayWidth(plainText(c));
}

// Sheet names: at most 31 characters, none of []:*?/\.
QString sheetName(const QString& name)
{
    QString n = name;
    n.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
    n = n.left(31).trimmed();
    return n.isEmpty() ? QStringLiteral("Sheet1") : n;
}

// ---------------------------------------------------------------- xlsx

class Workbook {
public:
    explicit Workbook(const QString& file)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The rows wait in an unnamed temporary file in the workbook's own
        // folder, not in /tmp, which may be memory.
        m_tmpdir = QFile::encodeName(QFileInfo(file).absolutePath());
        options.tmpdir = m_tmpdir.data();
        m_book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);  // a failure already being told: its error counts no more
    }
    lxw_workbook* get() const { return m_book; }
    lxw_error close()
    {
        lxw_workbook* book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    QByteArray m_tmpdir;
    lxw_workbook* m_book = nullptr;
};

// The cell formats of a sheet, one of each in its workbook.
struct SheetFormats {
    lxw_format *title, *heading, *bold, *wrapped, *amount, *boldAmount, *date;

    explicit SheetFormats(lxw_workbook* book)
    {
        auto format = [book](bool bold, const char* numbers, double size = 0, bool wrap = false) {
            lxw_format* f = workbook_add_format(book);
            if (bold)
                format_set_bold(f);
            if (numbers)
                format_set_num_format(f, numbers);
            if (size > 0)
                format_set_font_size(f, size);
            if (wrap)
                format_set_text_wrap(f);
            return f;
        };
        title = format(true, nullptr, 14);
        heading = format(true, nullptr);
        format_set_align(heading, LXW_ALIGN_CENTER);
        bold = format(true, nullptr);
        wrapped = format(false, nullptr, 0, true);
        amount = format(false, kAmountFormat);
        boldAmount = format(true, kAmountFormat);
        date = format(false, kDateFormat);
    }
};

// What the lines written tell of the sheet's shape: the columns' widths, the
// heading rows before the first body line, the page breaks.
struct SheetShape {
    std::vector<double> widths;
    std::vector<lxw_row_t> breaks;
    int firstHeading = -1, lastHeading = -1;
};

lxw_error writeCell(lxw_worksheet* ws, const SheetFormats& formats, lxw_row_t row, const SheetLine& line,
                    const SheetCell& c)
{
    const auto col = lxw_col_t(c.column);
    switch (c.kind) {
    case SheetCell::Text: {
        lxw_format* f = line.role == SheetLine::Title ? formats.title
                        : line.role == SheetLine::Heading ? formats.heading
                        : c.text.contains(QLatin1Char('\n')) ? formats.wrapped
                        : c.bold ? formats.bold
                                 : nullptr;
        return c.text.isEmpty() ? LXW_NO_ERROR : worksheet_write_string(ws, row, col, c.text.toUtf8().constData(), f);
    }
    case SheetCell::Amount:
        return worksheet_write_number(ws, row, col, double(c.cents) / 100.0, c.bold ? formats.boldAmount : formats.amount);
    case SheetCell::Date: {
        lxw_datetime when{c.date.year(), c.date.month(), c.date.day(), 0, 0, 0};
        return worksheet_write_datetime(ws, row, col, &when, formats.date);
    }
    case SheetCell::Number:
        return worksheet_write_number(ws, row, col, c.number, c.bold ? formats.bold : nullptr);
    }
    return LXW_NO_ERROR;
}

// The sheet's lines, row after row, until the first error.
lxw_error writeLines(SheetSource& sheet, lxw_worksheet* ws, const SheetFormats& formats, SheetShape& shape)
{
    shape.widths.assign(std::size_t(std::max(1, sheet.columnCount())), 0.0);
    lxw_row_t row = 0;
    bool bodySeen = false;
    lxw_error error = LXW_NO_ERROR;
    sheet.lines([&](const SheetLine& line) {
        if (error != LXW_NO_ERROR)
            return;
        if (line.role == SheetLine::Body)
            bodySeen = true;
        if (line.role == SheetLine::Heading && !bodySeen) {
            if (shape.firstHeading < 0)
                shape.firstHeading = int(row);
            shape.lastHeading = int(row);
        }
        if (line.pageBreak && row > 0 && shape.breaks.size() < kMostPageBreaks)
            shape.breaks.push_back(row);
        const bool fits = line.role == SheetLine::Heading || line.role == SheetLine::Body;
        for (const SheetCell& c : line.cells) {
            error = writeCell(ws, formats, row, line, c);
            if (error != LXW_NO_ERROR)
                return;
            if (fits && std::size_t(c.column) < shape.widths.size())
                shape.widths[std::size_t(c.column)] =
                    std::max(shape.widths[std::size_t(c.column)], double(shownWidth(c)));
        }
        ++row;
    });
    return error;
}

// Column widths, the headings frozen and repeated on every printed page, the
// page breaks.
void shapeSheet(lxw_worksheet* ws, SheetShape& shape)
{
    for (std::size_t c = 0; c < shape.widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(shape.widths[c] + 2, kNarrowest, kWidest), nullptr);
    if (shape.lastHeading >= 0) {
        worksheet_freeze_panes(ws, lxw_row_t(shape.lastHeading + 1), 0);
        worksheet_repeat_rows(ws, lxw_row_t(shape.firstHeading), lxw_row_t(shape.lastHeading));
    }
    if (!shape.breaks.empty()) {
        shape.breaks.push_back(0);  // the list's end
        worksheet_set_h_pagebreaks(ws, shape.breaks.data());
    }
}

QString writeXlsx(SheetSource& sheet, const QString& file)
{
    Workbook book(file);
    if (!book.get())
        return errno == ENOSPC ? diskFull() : QString();
    lxw_worksheet* ws = workbook_add_worksheet(book.get(), sheetName(sheet.name()).toUtf8().constData());
    if (!ws)
        return notDone(QStringLiteral("不能建立工作表。"));
    worksheet_set_paper(ws, 9);  // A4

    const SheetFormats formats(book.get());
    SheetShape shape;
    lxw_error error = writeLines(sheet, ws, formats, shape);
    if (error != LXW_NO_ERROR)
        return notDone(QString::fromUtf8(lxw_strerror(error)));
    shapeSheet(ws, shape);
    errno = 0;
    error = book.close();
    if (error != LXW_NO_ERROR)
        return errno == ENOSPC ? diskFull() : notDone(QString::fromUtf8(lxw_strerror(error)));
    return {};
}

// ---------------------------------------------------------------- csv

// A text as a spreadsheet program shows it and never runs it: one that
// begins as a formula does (= + - @, or a tab or a carriage return before
// one) gets an apostrophe before it, which spreadsheet programs take to mean
// "text"; so does one that begins with an apostrophe, which would otherwise
// be taken for that mark and lost. Numbers, amounts and dates are written as
// they are.
QString inertText(const QString& text)
{
    if (text.isEmpty() || !QStringLiteral("=+-@\t\r'").contains(text.front()))
        return text;
    return QLatin1Char('\'') + text;
}

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString writeCsv(SheetSource& sheet, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.error() == QFileDevice::ResourceError ? diskFull() : notDone(file.errorString());
    file.write("\xEF\xBB\xBF");
    const int columns = std::max(1, sheet.columnCount());
    QStringList fields;
    sheet.lines([&](const SheetLine& line) {
        fields.fill(QString(), std::max(columns, line.cells.empty() ? 0 : line.cells.back().column + 1));
        for (const SheetCell& c : line.cells)
            if (c.column >= 0 && c.column < fields.size())
                fields[c.column] = csvField(c.kind == SheetCell::Text ? inertText(c.text) : plainText(c));
        file.write((fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    });
    file.close();
    if (file.error() != QFileDevice::NoError)
        return errno == ENOSPC || file.error() == QFileDevice::ResourceError ? diskFull() : notDone(file.errorString());
    return {};
}

QString withSuffix(QString name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv"))
        name += QStringLiteral(".xlsx");
    return name;
}

}  // namespace

SheetFormat SheetFormatOf(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0 ? SheetFormat::Csv
                                                                                                  : SheetFormat::Xlsx;
}

QString WriteSheetFile(SheetSource& sheet, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir() || !PathIsWritable(folder))
        return cannotWrite(folder);
    if (info.exists() && (info.isDir() || !PathIsWritable(fileName)))
        return QStringLiteral("文件“%1”是只读的或者正被别的程序使用，不能覆盖。请关闭使用它的程序，或者换一个文件名。")
            .arg(info.fileName());
    const QString partial = PartialFileName(fileName);
    QFile::remove(partial);
    QString why;
    try {
        why = SheetFormatOf(fileName) == SheetFormat::Csv ? writeCsv(sheet, partial) : writeXlsx(sheet, partial);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!why.isEmpty() || !QFileInfo::exists(partial)) {
        QFile::remove(partial);
        return why.isEmpty() ? cannotWrite(folder) : why;
    }
    if (!CommitPartialFile(partial, fileName, true))
        return QFileInfo::exists(fileName)
                   ? QStringLiteral("文件“%1”是只读的或者正被别的程序使用，不能覆盖。请关闭使用它的程序，或者换一个文件名。")
                         .arg(info.fileName())
                   : cannotWrite(folder);
    return {};
}

bool ExportSheetByDialog(SheetSource& sheet, QWidget* parent)
{
    const QString chosen = SaveFileName(parent, FileNameFrom(sheet.name(), QStringLiteral("导出")) + QStringLiteral(".xlsx"),
                                        QStringLiteral("Excel 工作簿 (*.xlsx);;CSV (逗号分隔) (*.csv)"));
    if (chosen.isEmpty())
        return false;
    const QString file = withSuffix(chosen);
    const QString why = WriteSheetFile(sheet, file);
    if (!why.isEmpty()) {
        MessageBox(QStringLiteral("导出失败！\n") + why, QString::fromUtf8(kCaption), MB_ICONERROR);
        return false;
    }
    return true;
}

void InstallSheetExport()
{
    SetSheetExportHandler(ExportSheetByDialog);
}
