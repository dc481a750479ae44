#include "SheetExport.h"

#include <QRegularExpression>
#include <limits>

namespace {
SheetExportHandler g_export;
}  // namespace

SheetCell SheetCell::textCell(int column, const QString& text, bool bold)
{
    SheetCell c;
    c.column = column;
    c.text = text;
    c.bold = bold;
    return c;
}

SheetCell SheetCell::amountCell(int column, qint64 cents)
{
    SheetCell c;
    c.kind = Amount;
    c.column = column;
    c.cents = cents;
    return c;
}

SheetCell SheetCell::dateCell(int column, const QDate& date)
{
    SheetCell c;
    c.kind = Date;
    c.column = column;
    c.date = date;
    return c;
}

SheetCell SheetCell::numberCell(int column, double number, const QString& shown)
{
    SheetCell c;
    c.kind = Number;
    c.column = column;
    c.number = number;
    c.text = shown;
    return c;
}

bool ReadAmountText(const QString& text, qint64& cents)
{
    // Thousands separators where they belong, or none; exactly two decimals.
    static const QRegularExpression amount(
        QStringLiteral("^(-?)(\\d{1,3}(?:,\\d{3})+|\\d{1,16})\\.(\\d{2})$"));
    const QRegularExpressionMatch m = amount.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    QString whole = m.captured(2);
    whole.remove(QLatin1Char(','));
    bool ok = false;
    const qint64 units = whole.toLongLong(&ok);
    if (!ok || units > (std::numeric_limits<qint64>::max() - 99) / 100)
        return false;
    const qint64 magnitude = units * 100 + m.captured(3).toLongLong();
    cents = m.captured(1).isEmpty() ? magnitude : -magnitude;
    return true;
}

bool ReadDateText(const QString& text, QDate& date)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return false;
    date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid();
}

bool IsDateColumn(const QString& column) { return column.endsWith(QStringLiteral("日期")); }

void SetSheetExportHandler(SheetExportHandler handler) { g_export = std::move(handler); }

bool CanExportSheets() { return bool(g_export); }

bool ExportSheet(SheetSource& sheet, QWidget* parent)
{
    return g_export ? g_export(sheet, parent) : false;
}
