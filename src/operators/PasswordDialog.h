#pragma once
// The password change "更改密码": the signed-in operator proves the current
// password and sets a new one.

#include "platform/Dialogs.h"

class PasswordDialog : public FormDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    EditX* oldPasswordEdit;     // 原密码, place 1, masked
    EditX* passwordEdit;        // 密码, place 2, masked
    EditX* confirmEdit;         // 密码确认, place 3, masked
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // Shows the dialog with its fields empty; without operators it tells how
    // to add one instead.
    void ChangePassword();
    // "确定": checks and stores the new password.
    void confirm();

protected:
    // Typed passwords do not stay in a hidden dialog.
    void closed() override;

private:
    void clearFields();
    void recoverFromFailedSave();
};
