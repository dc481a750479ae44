#include "Dataset.h"


#include <QDate>
#include <QHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char* kRowid = "__rowid__";

// SQLite (and the drivers taken for it) keeps rows in the order they were
// added and begins a transaction at its first savepoint; a server does neither.
bool isSqlite(const QString& connection)
{
    return QSqlDatabase::database(connection, false).driverName() != QLatin1String("QPSQL");
}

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
        if (!isSqlite(m_connection) && !ordered.match(text).hasMatch())
            text += QStringLiteral(" order by rowid");
    }
    EnsureConnection(m_connection);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    ReadRowsOnce(q);
    // A query that fails leaves the dataset closed, as it would have been
    // had it been closed first.
    if (!q.prepare(text)) {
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
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.prepare(m_sql))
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
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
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
    if (!q.prepare(text))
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
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("select * from \"%1\" where rowid = ?").arg(m_baseTable));
    q.addBindValue(rowid);
    if (q.exec() && q.next()) {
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
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    ReadRowsOnce(q);
    if (!q.prepare(QStringLiteral("select * from \"%1\" where rowid = ?").arg(m_baseTable)))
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
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("delete from \"%1\" where rowid = ?").arg(m_baseTable));
    q.addBindValue(m_rowids[m_cur]);
    if (!q.exec())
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

// --- Transaction -----------------------------------------------------------

namespace {
// Open transactions per connection: a server takes a savepoint only inside
// a transaction, which the outermost one begins (SQLite's first savepoint
// begins one itself).
QHash<QString, int>& depths()
{
    static QHash<QString, int> open;
    return open;
}
}  // namespace

void ReadRowsOnce(QSqlQuery& query)
{
    query.setForwardOnly(query.driver() == nullptr || query.driver()->dbmsType() != QSqlDriver::PostgreSQL);
}

QVariant CellOf(const QSqlQuery& query, int column)
{
    const QVariant value = query.value(column);
    return value.isNull() ? QVariant() : value;
}

bool TransactionOpen(const QString& connection) { return depths().value(connection) > 0; }

namespace {
ConnectionRestorer& restorer()
{
    static ConnectionRestorer restore;
    return restore;
}
}  // namespace

void SetConnectionRestorer(ConnectionRestorer restore) { restorer() = std::move(restore); }

void EnsureConnection(const QString& connection)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    // Only a server's connection breaks on its own; a file's stays open.
    if (db.isOpen() || db.driverName() != QLatin1String("QPSQL"))
        return;
    if (TransactionOpen(connection) || !restorer())
        throw DbError(QStringLiteral("no connection to the server"));
    restorer()(connection);
}

Transaction::Transaction(const QString& connection) : m_connection(connection)
{
    static int counter = 0;
    m_name = QStringLiteral("sgb_%1").arg(++counter);
    EnsureConnection(m_connection);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    m_outer = depths().value(m_connection) == 0;
    if (m_outer && isSqlite(m_connection)) {
        // As a writer from the start: a transaction that began by reading
        // cannot take the write lock once another program has committed
        // meanwhile, and is refused at once; asked for first, the lock is
        // waited for as long as the busy timeout allows.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("begin immediate"))) {
            // Inside a transaction begun without this class (the upgrade, a
            // bulk load): a savepoint of it, as a nested unit.
            if (!q.lastError().databaseText().contains(QLatin1String("within a transaction"))
                || !q.exec(QStringLiteral("savepoint ") + m_name))
                throw DbError(DatabaseWords(q.lastError()));
            m_outer = false;
        }
    } else if (m_outer) {
        if (!db.transaction())
            throw DbError(DatabaseWords(db.lastError()));
    } else {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("savepoint ") + m_name))
            throw DbError(DatabaseWords(q.lastError()));
    }
    ++depths()[m_connection];
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --depths()[m_connection];
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_outer && isSqlite(m_connection)) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("rollback"));
        return;
    }
    if (m_outer) {
        db.rollback();
        return;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("rollback to ") + m_name);
    q.exec(QStringLiteral("release ") + m_name);
}

void Transaction::commit()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_outer && isSqlite(m_connection)) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("commit"))) {
            // Still open (the lock not had): taken back whole, as the server's is.
            const QString why = DatabaseWords(q.lastError());
            q.exec(QStringLiteral("rollback"));
            --depths()[m_connection];
            m_done = true;
            throw DbError(why);
        }
    } else if (m_outer) {
        if (!db.commit()) {
            const QString why = DatabaseWords(db.lastError());
            db.rollback();
            --depths()[m_connection];
            m_done = true;
            throw DbError(why);
        }
    } else {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("release ") + m_name))
            throw DbError(DatabaseWords(q.lastError()));
    }
    --depths()[m_connection];
    m_done = true;
}

void ThrowQueryError(const QSqlQuery& query)
{
    throw DbError(DatabaseWords(query.lastError()));
}

QString DatabaseWords(const QSqlError& error)
{
    const QString text = error.databaseText();
    if (!text.trimmed().isEmpty())
        return DatabaseWords(text);
    // Qt refuses a statement on a connection that is no longer open without
    // any words of its own (and the driver's message may be gone with it).
    return error.text().trimmed().isEmpty() ? QStringLiteral("no connection to the server") : error.text();
}

QString DatabaseWords(const QString& text)
{
    // A server's report: "ERROR:  <message>", then where in its own code it
    // arose (CONTEXT) and its error code, which tell the cashier nothing.
    static const QRegularExpression severity(QStringLiteral(R"(^(ERROR|FATAL|错误|致命错误)[:：]\s+)"));
    static const QRegularExpression tail(QStringLiteral(R"(\n(CONTEXT|上下文)[:：][\s\S]*$|\n\([0-9A-Z]{5}\)\s*$)"));
    QString words = text;
    if (!severity.match(words).hasMatch())
        return text;
    words.remove(severity);
    words.remove(tail);
    return words.trimmed();
}
