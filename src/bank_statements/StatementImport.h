#pragma once
// What the columns of a statement mean, the statement's lines read from its
// table, and their import into the books (银行对帐单), month by month.

#include "StatementFile.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The fields a statement line is read from. Paid is the bank's 借方 (money
// out of the account), Received its 贷方 (money in).
enum class StatementField { Date, Summary, Paid, Received, Balance, CounterName, CounterAccount, Serial };
constexpr int kStatementFieldCount = 8;

// "交易日期", "摘要", "支出金额（借方）", …: the captions of the mapping dialog.
QString StatementFieldCaption(StatementField field);
// The name a remembered heading is filed under.
QString StatementFieldKey(StatementField field);

// Which row holds the column headings and which column each field is read
// from (-1: none).
struct ColumnMapping {
    int headerRow = -1;
    int columns[kStatementFieldCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int& operator[](StatementField f) { return columns[int(f)]; }
    int operator[](StatementField f) const { return columns[int(f)]; }
    // A date and at least one amount column.
    bool usable() const;
};

// The headings remembered for an account: field key -> heading text (empty:
// the field was left out).
using RememberedHeadings = QMap<QString, QString>;

// The heading row is the one among the first 30 whose texts name the most
// fields (the remembered headings count as names); each field takes the
// column its heading names, a remembered heading first, then the usual
// texts of the banks (交易日期/日期, 摘要/用途/备注, 借方发生额/支出金额/支出,
// 贷方发生额/收入金额/收入, 余额, 对方户名, 对方帐号/对方账号, 流水号/交易流水号 …).
ColumnMapping GuessMapping(const StatementTable& table, const RememberedHeadings& remembered = {});
// The texts of the heading row, one per column (as many as the widest row).
QStringList HeadingTexts(const StatementTable& table, int headerRow);
// A column title without its unit and marks: "支出金额(元)" -> "支出金额",
// "* 交易日期" -> "交易日期".
QString BareHeading(const QString& text);

// One line of a statement.
struct StatementLine {
    int sourceRow = 0;  // the row of the file it was read from, counted from 1
    QDate date;
    QString summary;
    qint64 receivedCents = 0;  // 收入 (the bank's 贷方)
    qint64 paidCents = 0;      // 支出 (the bank's 借方)
    std::optional<qint64> balanceCents;
    QString counterName, counterAccount, serial;
};

struct StatementLines {
    QVector<StatementLine> lines;  // in date order, oldest first
    int totalRows = 0;             // 合计/总计/本页合计… rows left out
    QString error;                 // in Chinese; no lines when set
};

// An amount written as text, exact in cents: "1,234.50", "￥12", "-3.1",
// "(3.10)"; empty, "-" and "--" are 0. Nothing when it is no amount (more
// than two decimals that are not zeros, 14 digits before the point, letters,
// separators other than between groups of three digits: "1,23,4.5").
std::optional<qint64> ParseAmountCents(const QString& text);
// A date cell: "2004-03-02", "2004/3/2", "20040302", "2004.03.02",
// "2004年3月2日" (a time after it is ignored), or an Excel day serial.
QDate ParseStatementDate(const StatementCell& cell);

// The lines below the heading row. A total row (合计, 小计, 累计 … without a
// date, or dated with amounts that do not follow from the lines above: a
// balance that does not, or the sums of the lines above when there is no
// balance) and a repeated heading row are left out, and so are rows with neither a date nor an amount (notes)
// and rows without any amount. A statement written newest first is turned
// round. An amount or date that cannot be read is an error naming its row.
StatementLines ReadStatementLines(const StatementTable& table, const ColumnMapping& mapping);

// Where the statement's own running balance does not follow from its lines:
// the first line whose balance is not the balance of the line before plus
// its receipts less its payments.
struct BalanceBreak {
    int index = -1;  // in lines
    qint64 expectedCents = 0;
    qint64 foundCents = 0;
};
std::optional<BalanceBreak> FindBalanceBreak(const QVector<StatementLine>& lines);

// A line dated where no line of this statement belongs: after the operation
// date, or outside the statement's months (the run of months, broken by no
// two months without a line, that holds most of its lines), as a mistyped
// 9999-12-31 is.
struct StrayDate {
    int index = -1;  // in lines
    bool afterOperationDate = false;
    QDate firstMonth, lastMonth;  // the statement's months, their first days
};
std::optional<StrayDate> FindStrayDate(const QVector<StatementLine>& lines, const QDate& operationDate);

// Imports the lines into the account's statement, each into the month of its
// date, after the lines of that month, in one transaction. A line stored by an
// earlier import (the same 流水号, or the same date, amounts and balance) is
// skipped, each stored line for one line of the file: lines of the file are
// never duplicates of each other, so three equal lines where two are stored
// import one.
struct ImportCount {
    int imported = 0;
    int skipped = 0;
    QVector<QPair<int, int>> months;  // (year, month) that received lines
};
ImportCount ImportStatementLines(const QString& unit, const QString& account, const QVector<StatementLine>& lines);

// The headings the account's statements were read by last time, and storing
// them (the heading texts of the mapping's columns).
RememberedHeadings RememberedHeadingsOf(const QString& unit, const QString& account);
void RememberHeadings(const QString& unit, const QString& account, const StatementTable& table,
                      const ColumnMapping& mapping);
