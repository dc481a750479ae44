#pragma once
// The account editor "科目": name, currency, remark and class of an account.

#include "Accounts.h"
#include "platform/Dialogs.h"

class EditX;
class QRadioButton;
class QPushButton;

class AccountEditor : public RowEditor {
    Q_OBJECT
public:
    explicit AccountEditor(QWidget* parent = nullptr);

    EditX* nameEdit;            // 科目名称
    EditX* currencyEdit;        // 币种
    EditX* remarkEdit;          // 备注
    QRadioButton* bankButton;   // 银行
    QRadioButton* basicButton;  // 基本户
    QRadioButton* cashButton;   // 现金
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // The selected class: "银行", "基本户" or "现金".
    QString SelectedClass() const;
    // Selects the radio button of a class; any other text leaves them as they are.
    void SelectClass(const QString& cls);

    // A new account of the current unit, class 银行 to begin with.
    void openNew();
    // Changes account row `rowId`, named `name`, the current row of ZhangCeC.
    void openChange(qint64 rowId, const QString& name);

    // "确定": stores the account.
    void confirm();

private:
    void add();
    void change();
    Account typedAccount() const;
    QString m_oldName;
};
