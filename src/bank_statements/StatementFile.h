#pragma once
// Reading the files banks export their statements in into a table of cells:
// CSV (UTF-8 with or without BOM, or GBK/GB18030), XLSX (its first sheet)
// and old Excel files (.xls, its first sheet). Nothing here knows what the
// columns mean (StatementImport does).

#include <QByteArray>
#include <QString>
#include <QVector>

// One cell as the file holds it. A text cell keeps its text as written (an
// amount in it is read exactly, digit by digit); a number cell of a
// spreadsheet keeps its value (an amount is rounded to cents, a date column
// holds Excel's day serial), and a date cell of an .xls file comes as
// "yyyy-mm-dd" text.
struct StatementCell {
    QString text;
    bool isNumber = false;
    double number = 0;
};
using StatementRow = QVector<StatementCell>;

struct StatementTable {
    QVector<StatementRow> rows;  // row n of the file (from 0), empty ones included
    QString error;  // why the file could not be read, in Chinese; empty when it was
};

// By the file's suffix (.csv and .txt as CSV, .xlsx, .xls); another suffix
// is refused with a message.
StatementTable ReadStatementFile(const QString& path);

// The text of a CSV file: UTF-8 when the bytes are valid UTF-8 (a BOM is
// dropped), else GB18030 (which includes GBK); an empty text and *error set
// when they are neither.
QString DecodeStatementText(const QByteArray& bytes, QString* error);
// CSV rows: comma, semicolon or tab separated (whichever the first lines use
// most), fields in double quotes with "" for a quote, line breaks inside
// quotes kept. A leading tab or '=' before a quoted number ("=""001""",
// as banks write long numbers so that Excel keeps them) is dropped.
StatementTable ParseCsv(const QString& text);

StatementTable ReadCsvFile(const QString& path);
StatementTable ReadXlsxFile(const QString& path);
StatementTable ReadXlsFile(const QString& path);
