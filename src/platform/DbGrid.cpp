#include "DbGrid.h"

#include "Dataset.h"
#include "Format.h"
#include "Guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <cmath>

namespace {

// Draws a number whole. Qt cuts a text too wide for its cell with "…", and
// a cut amount ("999999999…") reads as another amount: a number (or an amount
// kept as text in a column set to stand right) is drawn in a smaller font
// until every digit fits, whatever width the person gives the column.
class WholeNumbers : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant value = index.data(Qt::EditRole);
        const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
                            || value.typeId() == QMetaType::Int;
        const bool standsRight = option->displayAlignment & Qt::AlignRight;
        if (option->text.isEmpty() || !(number || standsRight))
            return;
        option->textElideMode = Qt::ElideNone;
        // The room the style leaves for the text: the cell less its margins.
        const QWidget* widget = option->widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int room = option->rect.width() - 2 * margin;
        QFont font = option->font;
        const int pixels = QFontInfo(font).pixelSize();
        for (int size = pixels; size > 1 && QFontMetrics(font).horizontalAdvance(option->text) > room; --size)
            font.setPixelSize(size - 1);
        option->font = font;
        option->fontMetrics = QFontMetrics(font);
    }
};

}  // namespace

void DatasetModel::setDataset(Dataset* ds)
{
    beginResetModel();
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_writable.clear();
    if (m_ds) {
        // The dataset announces each change before and after it; the model
        // passes both on, so that views never see the rows change unannounced.
        connect(m_ds, &Dataset::aboutToReset, this, [this] {
            m_changing = true;
            beginResetModel();
        });
        connect(m_ds, &Dataset::reset, this, [this] {
            endResetModel();
            m_changing = false;
        });
        connect(m_ds, &Dataset::rowChanged, this, [this](int row) {
            if (columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        connect(m_ds, &Dataset::rowAboutToBeInserted, this, [this](int row) {
            m_changing = true;
            beginInsertRows({}, row, row);
        });
        connect(m_ds, &Dataset::rowInserted, this, [this] {
            endInsertRows();
            m_changing = false;
        });
        connect(m_ds, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
            m_changing = true;
            beginRemoveRows({}, row, row);
        });
        connect(m_ds, &Dataset::rowRemoved, this, [this] {
            endRemoveRows();
            m_changing = false;
        });
        connect(m_ds, &QObject::destroyed, this, [this] { beginResetModel(); m_ds = nullptr; endResetModel(); });
    }
    endResetModel();
}

void DatasetModel::setColumnReadOnly(int column, bool readOnly) { m_writable[column] = !readOnly; }

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_ds ? 0 : m_ds->recordCount();
}

void DatasetModel::setShownFields(int count)
{
    beginResetModel();
    m_shownFields = count;
    endResetModel();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds)
        return 0;
    return m_shownFields < 0 ? m_ds->fieldCount() : qMin(m_shownFields, m_ds->fieldCount());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!m_ds || !index.isValid())
        return {};
    const QVariant v = m_ds->valueAt(index.row(), index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Amounts show with two decimals, as a cashier reads them; a zero
        // amount stays blank, as on the paper book.
        if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double && !v.isNull()) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                return ShownNumber(d);  // never written by the program; shown, not hidden as 0
            const QString text = FormatFloat(QStringLiteral("0.00"), d);
            return text == QStringLiteral("0.00") ? QString() : text;
        }
        return v;
    }
    if (role == Qt::TextAlignmentRole) {
        if (m_align.contains(index.column()))
            return QVariant(int(Qt::AlignVCenter | m_align.value(index.column())));
        const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                            || v.typeId() == QMetaType::Int;
        return QVariant(int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft)));
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_ds)
        return {};
    if (orientation == Qt::Horizontal)
        return m_ds->fieldName(section);
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_writable.value(index.column(), false) && m_ds && m_ds->editable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_ds || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The item delegate calls this from an event handler: no error may leave it.
    try {
        m_ds->moveTo(index.row());  // posts a pending change of another row first
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
    try {
        m_ds->edit();
        m_ds->setValue(index.column(), value);
        m_ds->post();
    } catch (const std::exception& e) {
        ReportError(e);
        // Only the change begun here is taken back.
        if (m_ds->state() == Dataset::State::Edit && m_ds->recNo() == index.row())
            m_ds->cancel();
        return false;
    }
    return true;
}

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    setModel(m_model);
    setItemDelegate(new WholeNumbers(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setFixedWidth(14);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // While the dataset changes its rows, the selection moves on
                // its own; the dataset puts its cursor where it belongs.
                if (!dataset() || !current.isValid() || m_model->changing() || dataset()->recNo() == current.row())
                    return;
                Guarded([&] { dataset()->moveTo(current.row()); },
                        [this] {
                            // The row could not be left (its change was refused): the
                            // grid goes back to it once this selection change is over.
                            QMetaObject::invokeMethod(
                                this, [this] { followCursor(dataset() ? dataset()->recNo() : -1); },
                                Qt::QueuedConnection);
                        });
            });
}

int DbGrid::amountColumnWidth() const
{
    const QString largest = FormatFloat(QStringLiteral("0.00"), FromCents(kAmountLimitCents - 1));
    // The text, the style's margins on both sides and the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(largest) + 2 * margin + 1;
}

void DbGrid::setDataset(Dataset* ds)
{
    if (dataset())
        disconnect(dataset(), &Dataset::currentChanged, this, nullptr);
    m_model->setDataset(ds);
    if (ds) {
        connect(ds, &Dataset::currentChanged, this, &DbGrid::followCursor);
        connect(ds, &Dataset::reset, this, [this] { followCursor(dataset() ? dataset()->recNo() : -1); });
        followCursor(ds->recNo());
    }
}

void DbGrid::followCursor(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    setCurrentIndex(m_model->index(row, qMax(0, cur.column())));
}
