#pragma once
// The sign-in "注销": the operator picks a unit and his name and types his
// password; the program then works for that unit and operator, and the menu
// follows the operator's rights. Shown at start when there are operators, and
// from the menu at any time.

#include "platform/Dialogs.h"

class QComboBox;
class QLineEdit;

class SignInDialog : public FormDialog {
    Q_OBJECT
public:
    explicit SignInDialog(QWidget* parent = nullptr);

    QComboBox* unitBox;         // 单位名称
    QComboBox* operatorBox;     // 操作员
    QLineEdit* passwordEdit;    // 密码, masked
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // Shows the dialog with the units and operators of the books, the last
    // choice kept and the password empty. True when someone signed in; a
    // sign-in that fails or is left changes nothing. Without operators it
    // tells how to add one instead.
    bool SignIn();
    // "确定": checks the password and signs the operator in.
    void confirm();

protected:
    void closed() override;

private:
    void signIn(const QString& op, const QString& unit);
};
