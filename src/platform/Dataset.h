#pragma once
// An ADO-style dataset over QtSql: SQL text with named parameters, the rows of
// an open query cached with a cursor, fields by name and by position, and
// append / edit / post / cancel / delete written back to the base table of a
// "select * from <table> ..." statement by the row's rowid.

// Those who use a dataset use the failures, the connection's helpers and
// transactions with it.
#include "Connection.h"
#include "DbError.h"
#include "Transaction.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // A position that survives a reload of the same rows (by rowid) or, for
    // rows without identity, the row index.
    struct Bookmark {
        qint64 rowid = -1;
        int row = -1;
        bool isValid() const { return row >= 0; }
    };

    explicit Dataset(const QString& name, QObject* parent = nullptr);

    void setConnectionName(const QString& connection) { m_connection = connection; }
    QString connectionName() const { return m_connection; }

    // SQL text; setting it closes the dataset and forgets the parameters.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);  // name without ':'
    void setTable(const QString& table);                        // "select * from <table>"

    void open();
    void close();
    void reopen() { close(); open(); }
    bool active() const { return m_state != State::Inactive; }
    int execSql();  // statements without rows; returns the number of rows affected

    // Cursor.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recNo() const { return m_cur; }  // 0-based; -1 when empty
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);

    // Fields of the current row.
    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int pos) const { return m_fields.value(pos); }
    int fieldIndex(const QString& name) const;  // -1 when absent; case-insensitive
    QStringList fieldNames() const { return m_fields; }
    QVariant value(int pos) const;
    QVariant value(const QString& name) const;
    QVariant valueAt(int row, int pos) const;
    qint64 rowidAt(int row) const { return m_rowids.value(row, -1); }  // -1 without identity
    void setValue(const QString& name, const QVariant& value);
    void setValue(int pos, const QVariant& value);

    // Editing.
    State state() const { return m_state; }
    bool editable() const { return !m_baseTable.isEmpty(); }
    QString baseTable() const { return m_baseTable; }
    void append();
    void edit();
    void post();
    void cancel();
    void remove();

    // Search.
    bool locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive = false);
    // The result field of the first row whose key fields hold keyValues; empty
    // when no row matches or the dataset is closed. An unknown key or result
    // field throws DbError: a misspelt name must not read as "no value".
    QVariant lookup(const QStringList& keyFields, const QVariantList& keyValues,
                    const QString& resultField) const;

    Bookmark bookmark() const;
    bool gotoBookmark(const Bookmark& bm);
    // Adds the stored row of the base table with this rowid at the end, as a
    // reload would show it when it sorts last; the cursor stays. False, and
    // nothing changes, when there is no such row or no base table.
    bool appendStored(qint64 rowid);

    QString name() const { return objectName(); }

    // A field the program computes from the rows rather than reads (a
    // running balance): each open puts it at `position` among the fields and
    // fills it in one pass. `compute` is given the fields and rows with the
    // computed field among them and a first row, `from`: the rows above it
    // hold their computed values, and it gives the values of the rows from
    // there to the end (a running balance goes on from the row above). It
    // is never written back; a row written, removed or appended through the
    // dataset has it computed again from that row on. setSql drops it.
    using FieldComputer =
        std::function<QVariantList(const QStringList& fields, const QVector<QVariantList>& rows, int from)>;
    void setComputedField(const QString& name, int position, FieldComputer compute);

    // Called with the database's text when a post is refused; the post then still fails.
    std::function<void(Dataset&, const QString&)> onPostError;

signals:
    // Changes of the rows are announced in pairs, before and after, so that a
    // view sees the row count change only between the two.
    void aboutToReset();           // before opening, closing or reloading
    void reset();                  // opened, closed or reloaded
    void rowChanged(int row);      // values of one row changed
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void currentChanged(int row);  // the cursor moved
    void aboutToScroll();          // the cursor is about to move, or a row to be appended

private:
    void requireActive() const;
    void requireRow() const;
    void scrollTo(int row);
    int rowMatching(const QStringList& fields, const QVariantList& values, bool caseInsensitive) const;
    void fail(const QString& text, bool posting);
    void refetchRow(int row, qint64 rowid);
    // The computed field's values of the rows from `from` on, as they stand now.
    void recompute(int from);

    QString m_connection;
    QString m_sql;
    QVariantMap m_params;
    QString m_baseTable;
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    QVector<qint64> m_rowids;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    QVariantList m_saved;  // the row as it was before edit, for cancel
    QSet<int> m_modified;  // fields assigned since append/edit
    QString m_computedName;
    int m_computedPosition = -1;  // -1 while there is no computed field, and until an open places it
    int m_computedAt = -1;        // its position in the open dataset's fields
    FieldComputer m_compute;
};
