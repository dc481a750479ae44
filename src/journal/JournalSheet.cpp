#include "JournalSheet.h"

#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/Format.h"

#include <QAbstractItemModel>
#include <algorithm>

JournalMonthSheet::JournalMonthSheet(const DbGrid& grid, const QString& title, const QString& account, int year,
                                     int month)
    : m_grid(grid), m_title(title), m_account(account), m_year(year), m_month(month)
{
    for (int c = 0; c < grid.columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            m_columns.push_back(c);
}

QString JournalMonthSheet::name() const
{
    return QStringLiteral("%1 %2 %3年%4月").arg(m_title, m_account).arg(m_year).arg(m_month);
}

void JournalMonthSheet::lines(const std::function<void(const SheetLine&)>& sink)
{
    const Dataset& rows = *m_grid.dataset();
    SheetLine title;
    title.role = SheetLine::Title;
    title.cells.push_back(SheetCell::textCell(0, m_title, true));
    sink(title);
    SheetLine about;
    about.role = SheetLine::Note;
    about.cells.push_back(SheetCell::textCell(0, QStringLiteral("科目：") + m_account));
    about.cells.push_back(SheetCell::textCell(
        std::clamp(3, 0, std::max(0, columnCount() - 1)), QStringLiteral("月份：%1年%2月").arg(m_year).arg(m_month)));
    sink(about);

    SheetLine heads;
    heads.role = SheetLine::Heading;
    for (int i = 0; i < columnCount(); ++i)
        heads.cells.push_back(SheetCell::textCell(
            i, m_grid.model()->headerData(m_columns[std::size_t(i)], Qt::Horizontal, Qt::DisplayRole).toString(), true));
    sink(heads);

    const QStringList amounts = {QStringLiteral("借方"), QStringLiteral("贷方"), QStringLiteral("余额")};
    for (int row = 0; rows.active() && row < rows.recordCount(); ++row) {
        SheetLine line;
        for (int i = 0; i < columnCount(); ++i) {
            const int field = m_columns[std::size_t(i)];
            const QString name = rows.fieldName(field);
            const QVariant value = rows.valueAt(row, field);
            if (value.isNull() || value.toString().isEmpty())
                continue;
            QDate date;
            if (amounts.contains(name))
                line.cells.push_back(SheetCell::amountCell(i, ToCents(value)));
            else if (IsDateColumn(name) && ReadDateText(value.toString(), date))
                line.cells.push_back(SheetCell::dateCell(i, date));
            else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                line.cells.push_back(SheetCell::numberCell(i, value.toDouble(), value.toString()));
            else
                line.cells.push_back(SheetCell::textCell(i, value.toString()));
        }
        sink(line);
    }
}
