#include "TableRows.h"

#include "Dataset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }
}  // namespace

TableRows::TableRows(const QString& connection, const QString& table) : m_connection(connection), m_table(table)
{
    EnsureConnection(m_connection);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    ReadRowsOnce(q);
    if (!q.exec(QStringLiteral("select count(*), min(rowid), max(rowid) from %1").arg(quoted(m_table))) || !q.next())
        ThrowQueryError(q);
    m_count = q.value(0).toInt();
    m_firstRowid = q.value(1).toLongLong();
    m_dense = m_count == 0 || q.value(2).toLongLong() - m_firstRowid + 1 == m_count;
    q.finish();
    if (!q.exec(QStringLiteral("select * from %1 limit 0").arg(quoted(m_table))))
        ThrowQueryError(q);
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

int TableRows::column(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableRows::value(int row, int column) const
{
    if (row < 0 || row >= m_count || column < 0 || column >= m_columns.size())
        return {};
    if (m_windowFirst < 0 || row < m_windowFirst || row >= m_windowFirst + m_window.size())
        fetch(row - row % kWindow);
    return m_window[row - m_windowFirst].value(column);
}

// The window of rows [first, first + kWindow): one range of rowids, or, in a
// table whose rowids have gaps, the rows at those places in rowid order.
void TableRows::fetch(int first) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    ReadRowsOnce(q);
    const QString select = QStringLiteral("select * from %1 ").arg(quoted(m_table));
    const bool ok = m_dense
        ? q.prepare(select + QStringLiteral("where rowid >= ? and rowid < ? order by rowid"))
        : q.prepare(select + QStringLiteral("order by rowid limit ? offset ?"));
    if (!ok)
        ThrowQueryError(q);
    if (m_dense) {
        q.addBindValue(m_firstRowid + first);
        q.addBindValue(m_firstRowid + first + kWindow);
    } else {
        q.addBindValue(kWindow);
        q.addBindValue(first);
    }
    if (!q.exec())
        ThrowQueryError(q);
    m_window.clear();
    m_windowFirst = first;
    const int columns = m_columns.size();
    while (q.next()) {
        QVariantList values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i)
            values << CellOf(q, i);
        m_window << values;
    }
    if (q.lastError().isValid())
        ThrowQueryError(q);
    if (m_window.size() < std::min(kWindow, m_count - first))
        throw DbError(QStringLiteral("报表的行在读出时已改变"));
}
