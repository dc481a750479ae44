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

// One row: only the cells that hold something are kept, so that a row with
// one cell far to the right costs that cell, not the columns before it. It
// reads as a row of size() cells, an empty one where the file has none.
class StatementRow {
public:
    // One past the rightmost cell the row was given (an empty one included).
    qsizetype size() const { return m_width; }
    bool isEmpty() const { return m_width == 0; }
    const StatementCell& at(qsizetype column) const;
    const StatementCell& operator[](qsizetype column) const { return at(column); }
    // The cell of that column; an empty cell is not kept, only counted in size().
    void set(int column, StatementCell cell);
    StatementRow& operator<<(StatementCell cell)
    {
        set(int(m_width), std::move(cell));
        return *this;
    }
    // How many cells hold something.
    qsizetype heldCells() const { return m_cells.size(); }

    class const_iterator {
    public:
        const_iterator(const StatementRow* row, qsizetype column) : m_row(row), m_column(column) {}
        const StatementCell& operator*() const { return m_row->at(m_column); }
        const_iterator& operator++()
        {
            ++m_column;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_column == other.m_column; }

    private:
        const StatementRow* m_row;
        qsizetype m_column;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_width}; }

private:
    struct Held {
        int column;
        StatementCell cell;
    };
    QVector<Held> m_cells;  // by column, ascending
    qsizetype m_width = 0;
};

struct StatementTable {
    QVector<StatementRow> rows;  // row n of the file (from 0), empty ones included
    QString error;  // why the file could not be read, in Chinese; empty when it was
};

// What a statement can hold at most; a file past any of these is refused
// with a message rather than read into memory without bound. The largest
// statements the banks write (a busy account's year) stay well within them.
constexpr int kStatementMostColumns = 256;
constexpr int kStatementMostRows = 500000;
constexpr qint64 kStatementMostCells = 1000000;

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
// An .xls file is read by FreeXL in a process of its own (XlsCellReader,
// beside the program), under limits of memory and processor time, so that a
// fault of the library on a damaged or crafted file ends that process, not
// the program.
StatementTable ReadXlsFile(const QString& path);

// The reader of .xls files and its limits; by default the one beside the
// program with the limits below. Tests and benchmarks, which run from other
// folders, name it here.
struct XlsReaderLimits {
    qint64 memoryBytes = 1024LL * 1024 * 1024;
    int processorSeconds = 30;
    int wallSeconds = 60;
};
void SetXlsReader(const QString& program, const XlsReaderLimits& limits = {});
