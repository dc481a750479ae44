#pragma once
// Which column of a bank statement each field is read from: guessed from the
// headings (and what was chosen for the account before), shown with the
// statement's first rows, changed by the cashier.

#include "StatementImport.h"
#include "platform/Dialogs.h"

class QComboBox;
class QPushButton;
class QTableWidget;

class ColumnMappingDialog : public FormDialog {
    Q_OBJECT
public:
    explicit ColumnMappingDialog(QWidget* parent = nullptr);

    QComboBox* fieldBoxes[kStatementFieldCount];  // per field: （不导入） or a column
    QTableWidget* rowsView;                       // the heading row and the rows under it
    QPushButton* okButton;                        // 导入
    QPushButton* cancelButton;                    // 取消

    // Shows the table with `mapping` preset; true, with the columns chosen in
    // *mapping, when the cashier confirms.
    bool choose(const StatementTable& table, ColumnMapping* mapping);
    // 导入: refused (with a beep and a message) without a date or an amount column.
    void confirm();

private:
    ColumnMapping m_mapping;
};
