#include "SignInDialog.h"

#include "Operators.h"
#include "OperatorList.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/ListWindow.h"
#include "core/Password.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>


namespace {

// A drop-down list that hands the focus on as its list closes.
class DropDownList : public QComboBox {
public:
    DropDownList(QWidget* parent, QWidget* next) : QComboBox(parent), m_next(next) {}
    void hidePopup() override
    {
        QComboBox::hidePopup();
        m_next->setFocus();
    }

private:
    QWidget* m_next;
};

// The column's values in the dataset's order; the choice of the last use stays when it is still there.
void fill(QComboBox* list, const Dataset& rows, const QString& column)
{
    const QString chosen = list->currentIndex() >= 0 ? list->currentText() : QString();
    list->clear();
    const int c = rows.fieldIndex(column);
    for (int i = 0; i < rows.recordCount(); ++i)
        list->addItem(rows.valueAt(i, c).toString());
    list->setCurrentIndex(chosen.isNull() ? -1 : list->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace

SignInDialog::SignInDialog(QWidget* parent) : FormDialog(parent, QStringLiteral("Form25"), QStringLiteral("注销"), {364, 169})
{
    passwordEdit = new QLineEdit(this);
    passwordEdit->setGeometry(94, 80, 251, 23);
    MaskPassword(passwordEdit);
    unitBox = new DropDownList(this, passwordEdit);
    unitBox->setGeometry(94, 16, 251, 23);
    operatorBox = new DropDownList(this, passwordEdit);
    operatorBox->setGeometry(94, 48, 251, 23);
    for (QWidget* w : std::initializer_list<QWidget*>{unitBox, operatorBox, passwordEdit})
        w->setFont(SongFont(15));
    addCaption(QStringLiteral("单位名称"), 16, unitBox);
    addCaption(QStringLiteral("操作员"), 24, operatorBox);
    addCaption(QStringLiteral("密码"), 32, passwordEdit);
    setTabOrder(unitBox, operatorBox);
    setTabOrder(operatorBox, passwordEdit);
    setFirstField(passwordEdit);

    okButton = addButton(QStringLiteral("确定"), {80, 117, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {216, 117, 81, 33});
    // Checking a password stored as typed rewrites it; a refusal leaves the stored value as it was.
    connect(okButton, &QPushButton::clicked, this,
            Guard([this] { confirm(); }, [] { ReloadOperators(DataModule1->SetPassword->bookmark()); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool SignInDialog::SignIn()
{
    if (RefuseWithoutOperators(windowTitle()))
        return false;
    fill(unitBox, *DataModule1->SetDanWei, QStringLiteral("单位名称"));
    fill(operatorBox, *DataModule1->SetPassword, QStringLiteral("操作员"));
    passwordEdit->clear();
    return Open() == QDialog::Accepted;
}

void SignInDialog::closed() { passwordEdit->clear(); }

void SignInDialog::confirm()
{
    const QString op = operatorBox->currentText();
    if (operatorBox->currentIndex() < 0 || !CheckOperatorPassword(*DataModule1->SetPassword, op, passwordEdit->text())) {
        Beep();
        MessageBox(QStringLiteral("密码错误！请重输！"), windowTitle(), MB_ICONEXCLAMATION);
        passwordEdit->clear();
        passwordEdit->setFocus();
        return;
    }
    // Looked up and bound as text: no unit chosen is the empty name, never NULL.
    QString unit = unitBox->currentIndex() >= 0 ? unitBox->currentText() : QString();
    if (unit.isNull())
        unit = QStringLiteral("");
    signIn(op, unit);
    accept();
}

void SignInDialog::signIn(const QString& op, const QString& unit)
{
    FollowUseFlags(op);
    const bool otherUnit = unit != St.UnitName;
    const bool otherOperator = op != St.Operator;
    St.Operator = op;
    St.UnitName = unit;
    ShowOperatorInFrame();

    // A right taken away is not kept through a window left open, nor does a
    // window another operator opened spare this one the gate of a fresh opening.
    CloseWindowsBeyondRights(op, otherOperator);
    // The windows left open show the new unit's accounts and cheques, or
    // their month again; the operator is signed in whatever they meet.
    if (otherUnit)
        Announce().unitSwitched();
    else
        Announce().operatorSwitched();
}
