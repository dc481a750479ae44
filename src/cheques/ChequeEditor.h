#pragma once
// The cheque editor: adds cheques one after another on the register's tab
// ("新增") or changes the current one ("更改"). Typing a known account number
// brings the name and bank first typed with it; an account number saved for
// the first time is remembered in the payer directory.

#include "platform/Dialogs.h"

#include "platform/Dataset.h"

class EditX;
class QLabel;
class QPushButton;

class ChequeEditor : public RowEditor {
    Q_OBJECT
public:
    explicit ChequeEditor(QWidget* parent = nullptr);

    QLabel* NumberBox;          // 编号, display only
    EditX* summaryEdit;         // 摘要, place 1
    EditX* amountEdit;          // 金额, place 2
    EditX* payeeAccountEdit;    // 票据帐号, place 3
    EditX* payeeUnitEdit;       // 票据单位, place 4
    EditX* payeeBankEdit;       // 票据行, place 5
    EditX* remarkEdit;          // 备注, place 6
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    void ClearFields();
    // New cheques on the tab of `status`, numbered from `number` on.
    void openNew(const QString& status, int number);
    // The cheque of row `rowId`, the current row of the register, on the tab of `status`.
    void openChange(qint64 rowId, const QString& status);
    // "确定": saves the cheque, then remembers its payer.
    void confirm();
    // Fills 票据单位 and 票据行 from the directory as the account number is typed.
    void payeeAccountChanged();

private:
    bool saveCheque();
    void rememberPayer();
    QString m_status;  // the tab's status: the status of new cheques, and what the handling date follows
};
