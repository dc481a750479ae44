#include "DoZhangCeCai.h"

#include "Accounts.h"
#include "platform/Dataset.h"
#include "platform/Guard.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"
#include "core/Global.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>

AccountEditor::AccountEditor(QWidget* parent) : RowEditor(parent, QStringLiteral("Form11"), QStringLiteral("科目"), {317, 211})
{
    Edit1 = addField(QStringLiteral("科目名称"), 24, {112, 24, 177, 24}, 1, EditX::Text, 10);
    Edit2 = addField(QStringLiteral("币种"), 40, {112, 56, 177, 24}, 2, EditX::Text, 10);
    Edit3 = addField(QStringLiteral("备注"), 40, {112, 88, 177, 24}, 3, EditX::Text, 112);
    setFirstField(Edit1);

    RadioButton1 = new QRadioButton(QStringLiteral("银行"), this);
    RadioButton1->setGeometry(24, 120, 90, 24);
    RadioButton2 = new QRadioButton(QStringLiteral("基本户"), this);
    RadioButton2->setGeometry(120, 120, 100, 24);
    RadioButton2->setStyleSheet(QStringLiteral("background-color: aqua;"));
    RadioButton3 = new QRadioButton(QStringLiteral("现金"), this);
    RadioButton3->setGeometry(224, 120, 80, 24);
    RadioButton1->setChecked(true);

    Button1 = addButton(QStringLiteral("确定"), {40, 152, 81, 33}, true);
    Button2 = addButton(QStringLiteral("取消"), {192, 152, 81, 33});
    connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QString AccountEditor::SelectedClass() const
{
    if (RadioButton2->isChecked())
        return QStringLiteral("基本户");
    if (RadioButton3->isChecked())
        return QStringLiteral("现金");
    return QStringLiteral("银行");
}

void AccountEditor::SelectClass(const QString& cls)
{
    if (cls == QStringLiteral("银行"))
        RadioButton1->setChecked(true);
    else if (cls == QStringLiteral("基本户"))
        RadioButton2->setChecked(true);
    else if (cls == QStringLiteral("现金"))
        RadioButton3->setChecked(true);
}

void AccountEditor::openNew()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    RadioButton1->setChecked(true);
    openFor(-1, false);
}

void AccountEditor::openChange(qint64 rowId, const QString& name)
{
    const Dataset& accounts = *DataModule1->ZhangCeC;
    m_oldName = name;
    Edit1->setText(accounts.value(QStringLiteral("科目名称")).toString());
    Edit2->setText(accounts.value(QStringLiteral("币种")).toString());
    Edit3->setText(accounts.value(QStringLiteral("备注")).toString());
    SelectClass(accounts.value(QStringLiteral("分类")).toString());
    openFor(rowId, false);
}

Account AccountEditor::typedAccount() const
{
    return {Edit1->text(), Edit2->text(), Edit3->text(), SelectedClass()};
}

void AccountEditor::Button1Click()
{
    const qint64 self = rowId();
    if (AccountNameTaken(St.UnitName, Edit1->text(), self)) {
        Beep();
        MessageBox(QStringLiteral("科目名称已存在！"), windowTitle(), MB_ICONEXCLAMATION);
        focusFirstField();
        return;
    }
    if (adding())
        add();
    else
        change();
}

// A refused account leaves the editor open with what was typed; the journal
// hears of it (saveFailed) and reads the accounts again.
void AccountEditor::add()
{
    qint64 row = -1;
    try {
        row = AddAccount(St.UnitName, typedAccount());
    } catch (const std::exception& e) {
        ReportError(e);
        emit saveFailed(-1);
        Edit1->setFocus();
        return;
    }
    emit saved(row);
    accept();
}

void AccountEditor::change()
{
    const QString newName = Edit1->text();
    if (MessageBox(QStringLiteral("请问是否把 ") + m_oldName + QStringLiteral(" 更改为 ") + newName + QStringLiteral(" ?"),
                   windowTitle(), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    try {
        ChangeAccount(St.UnitName, rowId(), typedAccount());
    } catch (const std::exception& e) {
        ReportError(e);
        emit saveFailed(rowId());
        Edit1->setFocus();
        return;
    }
    emit saved(rowId());
    accept();
}
