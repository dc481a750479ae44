#pragma once
// The rows of a work table for a report, read a window at a time: a report
// of any length holds only the rows around the page it draws. The table's
// rows are taken in rowid order, which is the order they were added in; a
// table filled after it was emptied (or made afresh) numbers them 1, 2, 3 …,
// and a window is then one range of rowids.

#include "Report.h"

#include <QStringList>
#include <QVector>

class TableRows : public ReportRows {
public:
    // Counts the rows of `table` on the connection and reads its column
    // names; a failure throws DbError.
    TableRows(const QString& connection, const QString& table);

    int count() const override { return m_count; }
    int column(const QString& name) const override;
    QVariant value(int row, int column) const override;

    static constexpr int kWindow = 256;  // rows read at a time

private:
    void fetch(int first) const;

    QString m_connection;
    QString m_table;
    QStringList m_columns;
    int m_count = 0;
    qint64 m_firstRowid = 0;
    bool m_dense = true;  // rowids first … first + count - 1
    mutable int m_windowFirst = -1;
    mutable QVector<QVariantList> m_window;
};
