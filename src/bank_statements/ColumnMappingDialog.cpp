#include "ColumnMappingDialog.h"

#include "platform/MsgBox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {
const QSize kClient(760, 440);
// The rows shown under the headings: enough to see what each column holds.
constexpr int kShownRows = 12;
}  // namespace

ColumnMappingDialog::ColumnMappingDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("ColumnMappingDialog"), QStringLiteral("对帐单的列"), kClient)
{
    for (int f = 0; f < kStatementFieldCount; ++f) {
        const int x = 16 + (f % 4) * 186;
        const int y = 16 + (f / 4) * 56;
        auto* box = new QComboBox(this);
        box->setGeometry(x, y + 24, 170, 24);
        box->setObjectName(QStringLiteral("field%1").arg(f));
        auto* caption = new QLabel(StatementFieldCaption(StatementField(f)), this);
        caption->setGeometry(x, y, 170, 22);
        caption->setBuddy(box);
        fieldBoxes[f] = box;
    }
    rowsView = new QTableWidget(this);
    rowsView->setGeometry(16, 136, kClient.width() - 32, kClient.height() - 192);
    rowsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rowsView->setAccessibleName(QStringLiteral("对帐单的前几行"));
    okButton = addButton(QStringLiteral("导入"), {kClient.width() - 208, kClient.height() - 44, 90, 30}, true);
    cancelButton = addButton(QStringLiteral("取消"), {kClient.width() - 106, kClient.height() - 44, 90, 30});
    connect(okButton, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setFirstField(fieldBoxes[0]);
}

bool ColumnMappingDialog::choose(const StatementTable& table, ColumnMapping* mapping)
{
    m_mapping = *mapping;
    const QStringList headings = HeadingTexts(table, mapping->headerRow);
    for (int f = 0; f < kStatementFieldCount; ++f) {
        QComboBox* box = fieldBoxes[f];
        box->clear();
        box->addItem(QStringLiteral("（不导入）"));
        for (int c = 0; c < headings.size(); ++c)
            box->addItem(QStringLiteral("第 %1 列 %2").arg(c + 1).arg(headings.at(c)));
        box->setCurrentIndex(mapping->columns[f] + 1);
    }
    // The heading row and the rows under it, as the file has them.
    const int first = std::max(0, mapping->headerRow);
    const int last = std::min(int(table.rows.size()), first + 1 + kShownRows);
    rowsView->clear();
    rowsView->setColumnCount(int(headings.size()));
    rowsView->setRowCount(last - first);
    QStringList columnTitles;
    for (int c = 0; c < headings.size(); ++c)
        columnTitles << QStringLiteral("第 %1 列").arg(c + 1);
    rowsView->setHorizontalHeaderLabels(columnTitles);
    QStringList rowTitles;
    for (int r = first; r < last; ++r) {
        rowTitles << QString::number(r + 1);
        const StatementRow& row = table.rows.at(r);
        for (int c = 0; c < row.size(); ++c)
            rowsView->setItem(r - first, c, new QTableWidgetItem(row.at(c).text));
    }
    rowsView->setVerticalHeaderLabels(rowTitles);
    rowsView->resizeColumnsToContents();
    if (Open() != QDialog::Accepted)
        return false;
    *mapping = m_mapping;
    return true;
}

void ColumnMappingDialog::confirm()
{
    ColumnMapping chosen = m_mapping;
    for (int f = 0; f < kStatementFieldCount; ++f)
        chosen.columns[f] = fieldBoxes[f]->currentIndex() - 1;
    QString refusal;
    if (chosen[StatementField::Date] < 0)
        refusal = QStringLiteral("请指定交易日期所在的列！");
    else if (chosen[StatementField::Paid] < 0 && chosen[StatementField::Received] < 0)
        refusal = QStringLiteral("请指定支出金额或收入金额所在的列！");
    if (refusal.isEmpty()) {
        QList<int> used;
        for (int f = 0; f < kStatementFieldCount && refusal.isEmpty(); ++f) {
            if (chosen.columns[f] >= 0 && used.contains(chosen.columns[f]))
                refusal = QStringLiteral("第 %1 列指定给了两项，请改正！").arg(chosen.columns[f] + 1);
            used << chosen.columns[f];
        }
    }
    if (!refusal.isEmpty()) {
        Beep();
        MessageBox(refusal, QStringLiteral("导入对帐单"), MB_ICONEXCLAMATION);
        return;
    }
    m_mapping = chosen;
    accept();
}
