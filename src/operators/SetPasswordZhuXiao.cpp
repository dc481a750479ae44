#include "SetPasswordZhuXiao.h"

#include "Operators.h"
#include "SetPassword.h"
#include "core/Announcements.h"
#include "core/Data_base.h"
#include "core/Global.h"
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
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(94, 80, 251, 23);
    MaskPassword(Edit1);
    ComboBox1 = new DropDownList(this, Edit1);
    ComboBox1->setGeometry(94, 16, 251, 23);
    ComboBox2 = new DropDownList(this, Edit1);
    ComboBox2->setGeometry(94, 48, 251, 23);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, Edit1})
        w->setFont(SongFont(15));
    addCaption(QStringLiteral("单位名称"), 16, ComboBox1);
    addCaption(QStringLiteral("操作员"), 24, ComboBox2);
    addCaption(QStringLiteral("密码"), 32, Edit1);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Edit1);
    setFirstField(Edit1);

    Button1 = addButton(QStringLiteral("确定"), {80, 117, 81, 33}, true);
    Button2 = addButton(QStringLiteral("取消"), {216, 117, 81, 33});
    // Checking a password stored as typed rewrites it; a refusal leaves the stored value as it was.
    connect(Button1, &QPushButton::clicked, this,
            Guard([this] { Button1Click(); }, [] { ReloadOperators(DataModule1->SetPassword->bookmark()); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool SignInDialog::SignIn()
{
    if (RefuseWithoutOperators(windowTitle()))
        return false;
    fill(ComboBox1, *DataModule1->SetDanWei, QStringLiteral("单位名称"));
    fill(ComboBox2, *DataModule1->SetPassword, QStringLiteral("操作员"));
    Edit1->clear();
    return Open() == QDialog::Accepted;
}

void SignInDialog::closed() { Edit1->clear(); }

void SignInDialog::Button1Click()
{
    const QString op = ComboBox2->currentText();
    if (ComboBox2->currentIndex() < 0 || !CheckOperatorPassword(*DataModule1->SetPassword, op, Edit1->text())) {
        Beep();
        MessageBox(QStringLiteral("密码错误！请重输！"), windowTitle(), MB_ICONEXCLAMATION);
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
    // Looked up and bound as text: no unit chosen is the empty name, never NULL.
    QString unit = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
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
