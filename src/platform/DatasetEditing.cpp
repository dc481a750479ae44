#include "Dataset.h"

#include "ReusedStatement.h"

// Editing a dataset's rows: each change is written to its base table at
// once, by the row's identity, and the row read back as stored.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

void Dataset::append()
{
    requireActive();
    if (!editable())
        throw DbError(QStringLiteral("%1: 数据集不能修改").arg(objectName()));
    if (m_state != State::Browse)
        post();
    emit aboutToScroll();
    QVariantList row;
    for (int i = 0; i < m_fields.size(); ++i)
        row << QVariant();
    const int at = int(m_rows.size());
    emit rowAboutToBeInserted(at);
    m_rows << row;
    m_rowids << -1;
    m_cur = at;
    m_bof = m_eof = false;
    m_state = State::Insert;
    m_modified.clear();
    emit rowInserted(at);
    emit currentChanged(m_cur);
}

void Dataset::edit()
{
    requireRow();
    if (!editable())
        throw DbError(QStringLiteral("%1: 数据集不能修改").arg(objectName()));
    if (m_state != State::Browse)
        return;
    m_saved = m_rows[m_cur];
    m_modified.clear();
    m_state = State::Edit;
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    EnsureConnection(m_connection);
    const QList<int> cols(m_modified.cbegin(), m_modified.cend());
    QString text;
    if (m_state == State::Insert) {
        if (cols.isEmpty()) {
            text = QStringLiteral("insert into \"%1\" default values").arg(m_baseTable);
        } else {
            QStringList names, marks;
            for (int c : cols) {
                names << QLatin1Char('"') + m_fields[c] + QLatin1Char('"');
                marks << QStringLiteral("?");
            }
            text = QStringLiteral("insert into \"%1\" (%2) values (%3)")
                       .arg(m_baseTable, names.join(','), marks.join(','));
        }
        text += QStringLiteral(" returning rowid");
    } else {
        if (cols.isEmpty()) {
            m_state = State::Browse;
            return;
        }
        QStringList sets;
        for (int c : cols)
            sets << QStringLiteral("\"%1\" = ?").arg(m_fields[c]);
        text = QStringLiteral("update \"%1\" set %2 where rowid = ?").arg(m_baseTable, sets.join(','));
    }
    ReusedStatement statement(m_connection, text);
    QSqlQuery& q = statement.query();
    if (!statement.prepared())
        fail(DatabaseWords(q.lastError()), true);
    for (int c : cols)
        q.addBindValue(m_rows[m_cur][c]);
    if (m_state == State::Edit)
        q.addBindValue(m_rowids[m_cur]);
    if (!q.exec())
        fail(DatabaseWords(q.lastError()), true);
    qint64 rowid = m_rowids[m_cur];
    if (m_state == State::Insert)
        rowid = q.next() ? q.value(0).toLongLong() : -1;
    else if (q.numRowsAffected() == 0)
        fail(QStringLiteral("这一行已被别人删除，没有保存。请刷新后再看。"), true);
    q.finish();
    m_state = State::Browse;
    m_modified.clear();
    refetchRow(m_cur, rowid);
    recompute(m_cur);
}

void Dataset::recompute(int from)
{
    if (m_computedAt < 0 || !m_compute || from >= m_rows.size())
        return;
    from = std::max(from, 0);
    const QVariantList values = m_compute(m_fields, m_rows, from);
    for (int r = from; r < m_rows.size(); ++r) {
        const QVariant value = values.value(r - from);
        if (m_rows[r][m_computedAt] != value) {
            m_rows[r][m_computedAt] = value;
            emit rowChanged(r);
        }
    }
}

// After a write the row is read back, so that defaults and the stored types show.
void Dataset::refetchRow(int row, qint64 rowid)
{
    m_rowids[row] = rowid;
    ReusedStatement statement(m_connection, QStringLiteral("select * from \"%1\" where rowid = ?").arg(m_baseTable));
    QSqlQuery& q = statement.query();
    q.addBindValue(rowid);
    if (statement.prepared() && q.exec() && q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < m_fields.size(); ++i) {
            const int src = rec.indexOf(m_fields[i]);
            if (src >= 0)
                m_rows[row][i] = CellOf(q, src);
        }
    }
    emit rowChanged(row);
}

bool Dataset::appendStored(qint64 rowid)
{
    if (m_baseTable.isEmpty() || !active())
        return false;
    EnsureConnection(m_connection);
    ReusedStatement statement(m_connection, QStringLiteral("select * from \"%1\" where rowid = ?").arg(m_baseTable));
    QSqlQuery& q = statement.query();
    if (!statement.prepared())
        ThrowQueryError(q);
    q.addBindValue(rowid);
    if (!q.exec())
        ThrowQueryError(q);
    if (!q.next())
        return false;
    const QSqlRecord rec = q.record();
    QVariantList values;
    values.reserve(m_fields.size());
    for (const QString& field : std::as_const(m_fields)) {
        const int src = rec.indexOf(field);
        values << (src >= 0 ? CellOf(q, src) : QVariant());
    }
    const int row = int(m_rows.size());
    emit rowAboutToBeInserted(row);
    m_rows << values;
    m_rowids << rowid;
    m_eof = false;
    emit rowInserted(row);
    recompute(row);
    return true;
}

void Dataset::cancel()
{
    if (m_state == State::Insert) {
        const int row = m_cur;
        // Browse before the announcement: whatever moves the cursor while the
        // row goes must not post it.
        m_state = State::Browse;
        m_modified.clear();
        emit rowAboutToBeRemoved(row);
        m_rows.removeAt(row);
        m_rowids.removeAt(row);
        m_cur = m_rows.isEmpty() ? -1 : qMin(row, int(m_rows.size()) - 1);
        m_eof = m_bof = m_rows.isEmpty();
        emit rowRemoved(row);
        emit currentChanged(m_cur);
    } else if (m_state == State::Edit) {
        m_rows[m_cur] = m_saved;
        m_state = State::Browse;
        emit rowChanged(m_cur);
    }
    m_modified.clear();
}

void Dataset::remove()
{
    requireRow();
    if (!editable())
        throw DbError(QStringLiteral("%1: 数据集不能修改").arg(objectName()));
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    EnsureConnection(m_connection);
    ReusedStatement statement(m_connection, QStringLiteral("delete from \"%1\" where rowid = ?").arg(m_baseTable));
    QSqlQuery& q = statement.query();
    q.addBindValue(m_rowids[m_cur]);
    if (!statement.prepared() || !q.exec())
        fail(DatabaseWords(q.lastError()), false);
    // Someone else removed it first: what follows the deletion must not run.
    if (q.numRowsAffected() == 0)
        fail(QStringLiteral("这一行已被别人删除。请刷新后再看。"), false);
    const int row = m_cur;
    emit rowAboutToBeRemoved(row);
    m_rows.removeAt(row);
    m_rowids.removeAt(row);
    m_cur = m_rows.isEmpty() ? -1 : qMin(row, int(m_rows.size()) - 1);
    m_eof = m_bof = m_rows.isEmpty();
    emit rowRemoved(row);
    emit currentChanged(m_cur);
    recompute(row);
}
