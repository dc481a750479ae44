#pragma once
// The cheque search: every cheque, of all units and statuses, whose chosen
// column holds exactly the typed value. It only shows what it finds.

#include "platform/Dialogs.h"

class DbGrid;
class DialogList;
class EditX;
class QComboBox;
class QPushButton;

class ChequeSearchDialog : public FormDialog {
    Q_OBJECT
public:
    explicit ChequeSearchDialog(QWidget* parent = nullptr);

    DialogList* List;           // the list part: grid and guarded buttons
    QComboBox* columnBox;       // the column: 金额, 摘要, 票据单位, 票据帐号
    EditX* valueEdit;           // the value
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消
    DbGrid* foundGrid;          // what was found (Other1)

    // Shows the dialog with the grid's columns and no rows, the value empty.
    int Open();
    // "确定": the search.
    void confirm();
    // A column picked from the list: the value is typed anew.
    void columnChosen();

protected:
    void closed() override;

private:
    void layOutGrid();
    void refuse(const QString& message);
};
