#include "PasswordDialog.h"

#include "Operators.h"
#include "OperatorList.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/Password.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QPushButton>


// Outer window 312 × 207: the current password's row above the two of the new one.
PasswordDialog::PasswordDialog(QWidget* parent) : FormDialog(parent, QStringLiteral("Form24"), QStringLiteral("更改密码"), {304, 173})
{
    oldPasswordEdit = addField(QStringLiteral("原密码"), 16, {96, 16, 193, 23}, 1, EditX::Text, 20);
    passwordEdit = addField(QStringLiteral("密码"), 16, {96, 48, 193, 23}, 2, EditX::Text, 20);
    confirmEdit = addField(QStringLiteral("密码确认"), 16, {96, 80, 193, 23}, 3, EditX::Text, 20);
    for (EditX* e : {oldPasswordEdit, passwordEdit, confirmEdit})
        MaskPassword(e);
    setFirstField(oldPasswordEdit);

    okButton = addButton(QStringLiteral("确定"), {48, 120, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {176, 120, 81, 33});
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }, [this] { recoverFromFailedSave(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void PasswordDialog::clearFields()
{
    for (EditX* e : {oldPasswordEdit, passwordEdit, confirmEdit})
        e->clear();
}

void PasswordDialog::ChangePassword()
{
    if (RefuseWithoutOperators(windowTitle()))
        return;
    clearFields();
    Open();
}

void PasswordDialog::closed() { clearFields(); }

// The row is the signed-in operator's own, found by the exact name as the
// sign-in and the gate find it. Without such a row there is nothing to change.
void PasswordDialog::confirm()
{
    if (passwordEdit->text() != confirmEdit->text()) {
        Beep();
        MessageBox(QStringLiteral("密码确认错误！请重输！"), windowTitle(), MB_ICONEXCLAMATION);
        passwordEdit->setFocus();
        passwordEdit->selectAll();
        return;
    }
    Dataset& rows = *DataModule1->SetPassword;
    const bool found = rows.locate({QStringLiteral("操作员")}, {St.Operator});
    if (found && !CheckPassword(oldPasswordEdit->text(), rows.value(QStringLiteral("密码")).toString())) {
        Beep();
        MessageBox(QStringLiteral("原密码错误！请重输！"), windowTitle(), MB_ICONEXCLAMATION);
        oldPasswordEdit->clear();
        focusFirstField();
        return;
    }
    // A current password stored as typed by earlier data goes with it.
    if (found) {
        const QString stored = HashPassword(passwordEdit->text());
        BooksWrite write({{QStringLiteral("密码管理")}, QString(), {}, {}, {rows.bookmark().rowid}});
        rows.edit();
        rows.setValue(QStringLiteral("密码"), stored);
        rows.post();
        write.commit();
    }
    accept();
}

// The books refused the new password (the data module has shown why): the
// old one stays, and so does the dialog.
void PasswordDialog::recoverFromFailedSave() { ReloadOperators(DataModule1->SetPassword->bookmark()); }
