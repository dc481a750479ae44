#include "Dataset.h"

#include "ReusedStatement.h"

// Reading a dataset: its statement, its rows and cursor, its fields, the
// search among its rows. Editing is in DatasetEditing.cpp.

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char* kRowid = "__rowid__";

// Dates travel as "yyyy-mm-dd" text, which sorts and compares correctly.
QVariant toStorage(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString("yyyy-MM-dd");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString("yyyy-MM-dd");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

bool sameValue(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool aNum = a.typeId() != QMetaType::QString;
    const bool bNum = b.typeId() != QMetaType::QString;
    if (aNum && bNum)
        return a.toDouble() == b.toDouble();
    return QString::compare(a.toString(), b.toString(),
                            caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

}  // namespace

Dataset::Dataset(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    m_connection = QLatin1String(QSqlDatabase::defaultConnection);
}

void Dataset::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    m_params.clear();
    m_computedName.clear();
    m_computedPosition = -1;
    m_compute = nullptr;
    static const QRegularExpression base(
        R"(^\s*select\s+\*\s+from\s+("?)([^\s"();,]+)\1(\s|$))",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = base.match(sql);
    m_baseTable = m.hasMatch() ? m.captured(2) : QString();
}

void Dataset::setComputedField(const QString& name, int position, FieldComputer compute)
{
    m_computedName = name;
    m_computedPosition = position;
    m_compute = std::move(compute);
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    m_params.insert(name, toStorage(value));
}

void Dataset::setTable(const QString& table)
{
    setSql(QStringLiteral("select * from \"%1\"").arg(table));
}

void Dataset::open()
{
    QString text = m_sql;
    if (!m_baseTable.isEmpty()) {
        static const QRegularExpression star(R"(^\s*select\s+\*)", QRegularExpression::CaseInsensitiveOption);
        text.replace(star, QStringLiteral("select rowid as %1, *").arg(kRowid));
        // A server keeps no order of its own; the rows come in the order
        // in which they were added, as SQLite gives them.
        static const QRegularExpression ordered(R"(\border\s+by\b)", QRegularExpression::CaseInsensitiveOption);
        if (!IsSqliteConnection(m_connection) && !ordered.match(text).hasMatch())
            text += QStringLiteral(" order by rowid");
    }
    EnsureConnection(m_connection);
    ReusedStatement statement(m_connection, text);
    QSqlQuery& q = statement.query();
    // A query that fails leaves the dataset closed, as it would have been
    // had it been closed first.
    if (!statement.prepared()) {
        const QString error = DatabaseWords(q.lastError());
        close();
        fail(error, false);
    }
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec()) {
        const QString error = DatabaseWords(q.lastError());
        close();
        fail(error, false);
    }

    // The rows are read aside first, so that the old rows stay in place until
    // the new ones replace them in one announced step.
    QStringList fields;
    QVector<QVariantList> rows;
    QVector<qint64> rowids;
    const QSqlRecord rec = q.record();
    const int first = m_baseTable.isEmpty() ? 0 : 1;
    // The server's key column is the row's identity, not one of its fields.
    QList<int> columns;
    for (int i = first; i < rec.count(); ++i) {
        if (first && rec.fieldName(i) == QLatin1String("rowid"))
            continue;
        fields << rec.fieldName(i);
        columns << i;
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i : std::as_const(columns))
            row << CellOf(q, i);
        rows << row;
        rowids << (first ? q.value(0).toLongLong() : -1);
    }
    int computedAt = -1;
    if (m_compute) {
        computedAt = qBound(0, m_computedPosition, int(fields.size()));
        fields.insert(computedAt, m_computedName);
        for (QVariantList& row : rows)
            row.insert(computedAt, QVariant());
        const QVariantList values = m_compute(fields, rows, 0);
        for (int r = 0; r < rows.size(); ++r)
            rows[r][computedAt] = values.value(r);
    }
    emit aboutToReset();
    m_computedAt = computedAt;
    m_fields = fields;
    m_rows = std::move(rows);
    m_rowids = std::move(rowids);
    m_state = State::Browse;
    m_modified.clear();
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit reset();
    emit currentChanged(m_cur);
}

void Dataset::close()
{
    const bool wasActive = active();
    if (wasActive)
        emit aboutToReset();
    m_fields.clear();
    m_rows.clear();
    m_rowids.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_state = State::Inactive;
    m_modified.clear();
    m_computedAt = -1;
    if (wasActive)
        emit reset();
}

int Dataset::execSql()
{
    EnsureConnection(m_connection);
    ReusedStatement statement(m_connection, m_sql);
    QSqlQuery& q = statement.query();
    if (!statement.prepared())
        fail(DatabaseWords(q.lastError()), false);
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        fail(DatabaseWords(q.lastError()), false);
    return q.numRowsAffected();
}

void Dataset::requireActive() const
{
    if (!active())
        throw DbError(QStringLiteral("%1: 数据集没有打开").arg(objectName()));
}

void Dataset::requireRow() const
{
    requireActive();
    if (m_cur < 0)
        throw DbError(QStringLiteral("%1: 没有当前记录").arg(objectName()));
}

void Dataset::fail(const QString& text, bool posting)
{
    if (posting && onPostError) {
        onPostError(*this, text);
        throw DbError(text, true);
    }
    throw DbError(text);
}

void Dataset::scrollTo(int row)
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    emit aboutToScroll();
    m_bof = m_eof = false;
    if (m_rows.isEmpty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else if (row < 0) {
        m_cur = 0;
        m_bof = true;
    } else if (row >= m_rows.size()) {
        m_cur = int(m_rows.size()) - 1;
        m_eof = true;
    } else {
        m_cur = row;
    }
    emit currentChanged(m_cur);
}

void Dataset::first()
{
    scrollTo(0);
    m_bof = true;
}

void Dataset::last()
{
    scrollTo(int(m_rows.size()) - 1);
    m_eof = true;
}

void Dataset::next() { scrollTo(m_cur + 1); }
void Dataset::prior() { scrollTo(m_cur - 1); }

void Dataset::moveTo(int row)
{
    if (row != m_cur || m_state != State::Browse)
        scrollTo(row);
}

int Dataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (QString::compare(m_fields[i], name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Dataset::value(int pos) const
{
    if (m_cur < 0 || pos < 0 || pos >= m_fields.size())
        return {};
    return m_rows[m_cur].value(pos);
}

QVariant Dataset::value(const QString& name) const
{
    const int pos = fieldIndex(name);
    if (pos < 0)
        throw DbError(QStringLiteral("%1: 没有字段 %2").arg(objectName(), name));
    return value(pos);
}

QVariant Dataset::valueAt(int row, int pos) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(pos);
}

void Dataset::setValue(const QString& name, const QVariant& value)
{
    const int pos = fieldIndex(name);
    if (pos < 0)
        throw DbError(QStringLiteral("%1: 没有字段 %2").arg(objectName(), name));
    setValue(pos, value);
}

void Dataset::setValue(int pos, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("%1: 不在编辑状态").arg(objectName()));
    if (pos == m_computedAt)
        throw DbError(QStringLiteral("%1: 字段 %2 由程序计算，不能修改").arg(objectName(), m_fields[pos]));
    m_rows[m_cur][pos] = toStorage(value);
    m_modified.insert(pos);
    emit rowChanged(m_cur);
}

int Dataset::rowMatching(const QStringList& fields, const QVariantList& values, bool caseInsensitive) const
{
    QVector<int> cols;
    for (const QString& f : fields) {
        const int c = fieldIndex(f);
        if (c < 0)
            throw DbError(QStringLiteral("%1: 没有字段 %2").arg(objectName(), f));
        cols << c;
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        bool all = true;
        for (int i = 0; i < cols.size() && all; ++i)
            all = sameValue(m_rows[r][cols[i]], toStorage(values.value(i)), caseInsensitive);
        if (all)
            return r;
    }
    return -1;
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive)
{
    requireActive();
    const int r = rowMatching(fields, values, caseInsensitive);
    if (r < 0)
        return false;
    moveTo(r);
    return true;
}

QVariant Dataset::lookup(const QStringList& keyFields, const QVariantList& keyValues,
                         const QString& resultField) const
{
    if (!active())
        return {};
    const int c = fieldIndex(resultField);
    if (c < 0)
        throw DbError(QStringLiteral("%1: 没有字段 %2").arg(objectName(), resultField));
    const int r = rowMatching(keyFields, keyValues, false);
    return r < 0 ? QVariant() : m_rows[r][c];
}

Dataset::Bookmark Dataset::bookmark() const
{
    if (m_cur < 0)
        return {};
    return {m_rowids[m_cur], m_cur};
}

bool Dataset::gotoBookmark(const Bookmark& bm)
{
    requireActive();
    if (!bm.isValid())
        return false;
    if (bm.rowid >= 0) {
        const int r = int(m_rowids.indexOf(bm.rowid));
        if (r < 0)
            return false;
        moveTo(r);
        return true;
    }
    if (bm.row >= m_rows.size())
        return false;
    moveTo(bm.row);
    return true;
}
