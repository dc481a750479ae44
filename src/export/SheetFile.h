#pragma once
// Writes the lines of a sheet as an Excel workbook (.xlsx, through
// libxlsxwriter) or as a CSV file, and the 导出Excel command around them:
// the save dialog, the file written whole or not at all, the refusals.
//
// The workbook streams: libxlsxwriter's constant-memory mode writes each row
// to its temporary file as the next one starts, and the lines come from
// their source one page at a time, so memory does not grow with the lines.
// Amounts are numbers in cents / 100 formatted #,##0.00, dates Excel dates
// formatted yyyy-mm-dd, the column titles frozen and repeated on every
// printed page, each printed page of a report a page of the sheet, and the
// columns as wide as their widest text (a Chinese character counts two).
//
// The CSV file is UTF-8 with a byte-order mark (which spreadsheet programs in
// China need to read it as UTF-8), one line of every sheet line with as many
// fields as the sheet has columns, CRLF line ends, a field with a comma, a
// quote or a line break quoted (quotes doubled), amounts with two decimals
// and no separators, dates yyyy-mm-dd, and a text that begins with = + - @
// ' or a tab or a carriage return after an apostrophe, so that no spreadsheet
// program takes it for a formula. Workbook texts are strings, never formulas.

#include <QString>

class QWidget;
class SheetSource;

enum class SheetFormat { Xlsx, Csv };

// The format a file name asks for: .csv a CSV file, anything else a workbook.
SheetFormat SheetFormatOf(const QString& fileName);

// Writes the sheet to `fileName` ("<fileName>.tmp" first, renamed when
// whole, replacing a file of that name). Empty when done, otherwise the
// Chinese reason; nothing is then left under either name. May throw DbError
// from the source, also leaving nothing behind.
QString WriteSheetFile(SheetSource& sheet, const QString& fileName);

// 导出Excel: the save dialog ("Excel 工作簿 (*.xlsx)" first, "CSV (逗号分隔)
// (*.csv)" second), then the file; a failure is told in an error box.
bool ExportSheetByDialog(SheetSource& sheet, QWidget* parent);

// Makes ExportSheet (platform/SheetExport.h) and with it every 导出Excel
// button of the program use the above.
void InstallSheetExport();
