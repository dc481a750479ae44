#pragma once
// What a window or a report hands to the export as a spreadsheet: lines of
// typed cells, produced in order, so that the writer can stream them to the
// file as they come. The writers (xlsx and csv) live in src/export, which
// installs itself here; platform only carries the lines and the hook, so
// that nothing here links the spreadsheet library.

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class QWidget;

struct SheetCell {
    enum Kind { Text, Amount, Date, Number };
    Kind kind = Text;
    int column = 0;  // 0-based
    QString text;    // Text; what a Number prints as
    qint64 cents = 0;
    QDate date;
    double number = 0;
    bool bold = false;

    static SheetCell textCell(int column, const QString& text, bool bold = false);
    static SheetCell amountCell(int column, qint64 cents);
    static SheetCell dateCell(int column, const QDate& date);
    static SheetCell numberCell(int column, double number, const QString& shown);
};

struct SheetLine {
    // Title: one text across the columns (the report's name, its span);
    // Heading: the column titles (the sheet freezes below the last heading
    // before the first body line); Note: other lines above or below the
    // table (the book's account and currency, its footer); Body: the
    // table's lines. Column widths fit the headings and the body.
    enum Role { Title, Heading, Note, Body };
    Role role = Body;
    bool pageBreak = false;  // a printed page starts with this line
    std::vector<SheetCell> cells;
};

class SheetSource {
public:
    virtual ~SheetSource() = default;
    // The proposed file name, without its suffix.
    virtual QString name() const = 0;
    // How many columns the lines use (a CSV line has that many fields).
    virtual int columnCount() const = 0;
    // Hands every line to the sink, in order. May throw DbError.
    virtual void lines(const std::function<void(const SheetLine&)>& sink) = 0;
};

// A text that prints as an amount: "1,234.50", "-0.30", "1234.50".
bool ReadAmountText(const QString& text, qint64& cents);
// A text that is a date as the books write it: "2026-12-16".
bool ReadDateText(const QString& text, QDate& date);
// Whether a column of the books holds dates (日期, 收票日期, 处理日期): only
// these become dates in a sheet; a text of any other column that reads as a
// date (a summary "2024-03-31") stays the text it is.
bool IsDateColumn(const QString& column);

// The export of a sheet: asks for the file, writes it, tells what went wrong.
using SheetExportHandler = std::function<bool(SheetSource& sheet, QWidget* parent)>;
void SetSheetExportHandler(SheetExportHandler handler);
// Whether an export is installed (the preview shows its button only then).
bool CanExportSheets();
// False when nothing is installed, the person cancelled, or the file could not be written.
bool ExportSheet(SheetSource& sheet, QWidget* parent);
