#pragma once
// A grid over a Dataset: one column per field, titled with the field's name,
// with per-column width, visibility and read-only. The selected row and the
// dataset's cursor follow each other. Fields beyond those the grid shows may
// be left out of it altogether.

#include <QAbstractTableModel>
#include <QTableView>

class Dataset;

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setDataset(Dataset* ds);
    Dataset* dataset() const { return m_ds; }
    void setColumnReadOnly(int column, bool readOnly);
    bool columnReadOnly(int column) const { return !m_writable.value(column, false); }
    // Numbers stand right and texts left, unless a column is told otherwise
    // (amounts kept as formatted text).
    void setColumnAlignment(int column, Qt::Alignment horizontal) { m_align.insert(column, horizontal); }
    // Only the first `count` fields are columns (-1: every field). A hidden
    // column would still be read out by screen readers; a field left out is not.
    void setShownFields(int count);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Reports a refused change (ReportError) and takes it back; never throws.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // True while the dataset is inserting, removing or reloading rows.
    bool changing() const { return m_changing; }

private:
    Dataset* m_ds = nullptr;
    QHash<int, bool> m_writable;
    QHash<int, Qt::Alignment> m_align;
    int m_shownFields = -1;
    bool m_changing = false;
};

class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    void setDataset(Dataset* ds);
    Dataset* dataset() const { return m_model->dataset(); }

    int columnCount() const { return m_model->columnCount(); }
    void setColumnReadOnly(int column, bool readOnly) { m_model->setColumnReadOnly(column, readOnly); }
    bool columnReadOnly(int column) const { return m_model->columnReadOnly(column); }
    void setColumnAlignment(int column, Qt::Alignment horizontal) { m_model->setColumnAlignment(column, horizontal); }
    void setShownFields(int count) { m_model->setShownFields(count); }

    // The width of a column that shows the largest amount a field takes
    // (13 digits and cents, as the grid shows amounts) in the grid's font.
    // In a narrower column a number is drawn smaller, never cut.
    int amountColumnWidth() const;

private:
    void followCursor(int row);
    DatasetModel* m_model;
};
