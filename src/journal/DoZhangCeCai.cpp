#include "DoZhangCeCai.h"

#include "Accounts.h"
#include "DoZhangCe.h"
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

TForm11* Form11 = nullptr;

TForm11::TForm11(QWidget* parent) : FormDialog(parent, QStringLiteral("Form11"), QStringLiteral("科目"), {317, 211})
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

QString TForm11::SelectedClass() const
{
    if (RadioButton2->isChecked())
        return QStringLiteral("基本户");
    if (RadioButton3->isChecked())
        return QStringLiteral("现金");
    return QStringLiteral("银行");
}

void TForm11::SelectClass(const QString& cls)
{
    if (cls == QStringLiteral("银行"))
        RadioButton1->setChecked(true);
    else if (cls == QStringLiteral("基本户"))
        RadioButton2->setChecked(true);
    else if (cls == QStringLiteral("现金"))
        RadioButton3->setChecked(true);
}

Account TForm11::typedAccount() const
{
    return {Edit1->text(), Edit2->text(), Edit3->text(), SelectedClass()};
}

void TForm11::Button1Click()
{
    const qint64 self = AddMode ? -1 : TextBuf.toLongLong();
    if (AccountNameTaken(St.UnitName, Edit1->text(), self)) {
        Beep();
        MessageBox(QStringLiteral("科目名称已存在！"), windowTitle(), 48);
        focusFirstField();
        return;
    }
    if (AddMode)
        add();
    else
        change();
}

void TForm11::add()
{
    TForm10* journal = JournalWindow();
    try {
        AddAccount(St.UnitName, typedAccount());
    } catch (const std::exception& e) {
        ReportError(e);
        TForm10::LoadAccounts();
        Edit1->setFocus();
        return;
    }
    if (journal) {
        // The first account becomes the selected tab; later ones leave it alone.
        const QSignalBlocker quiet(journal->TabControl1);
        journal->TabControl1->addTab(Edit1->text());
    }
    TForm10::LoadAccounts();
    if (journal)
        journal->TabControl1Change();
    accept();
    Edit1->setFocus();
}

void TForm11::change()
{
    TForm10* journal = JournalWindow();
    const QString oldName = journal ? journal->SelectedTab() : QString();
    const QString newName = Edit1->text();
    Answer = MessageBox(QStringLiteral("请问是否把 ") + oldName + QStringLiteral(" 更改为 ") + newName + QStringLiteral(" ?"),
                        windowTitle(), 36);
    if (Answer != IDYES)
        return;
    try {
        ChangeAccount(St.UnitName, TextBuf.toLongLong(), typedAccount());
    } catch (const std::exception& e) {
        ReportError(e);
        TForm10::LoadAccounts();
        Edit1->setFocus();
        return;
    }
    if (journal) {
        const QSignalBlocker quiet(journal->TabControl1);
        journal->TabControl1->setTabText(journal->TabControl1->currentIndex(), newName);
        journal->TabControl1Change();
    }
    accept();
    TForm10::LoadAccounts();
}
