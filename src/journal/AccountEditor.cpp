#include "AccountEditor.h"

#include "Accounts.h"
#include "platform/Dataset.h"
#include "platform/Guard.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "core/DataModule.h"
#include "core/Queries.h"
#include "core/ProgramState.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>

AccountEditor::AccountEditor(QWidget* parent) : RowEditor(parent, QStringLiteral("Form11"), QStringLiteral("科目"), {317, 211})
{
    nameEdit = addField(QStringLiteral("科目名称"), 24, {112, 24, 177, 24}, 1, EditX::Text, 10);
    currencyEdit = addField(QStringLiteral("币种"), 40, {112, 56, 177, 24}, 2, EditX::Text, 10);
    remarkEdit = addField(QStringLiteral("备注"), 40, {112, 88, 177, 24}, 3, EditX::Text, 112);
    setFirstField(nameEdit);

    bankButton = new QRadioButton(QStringLiteral("银行"), this);
    bankButton->setGeometry(24, 120, 90, 24);
    basicButton = new QRadioButton(QStringLiteral("基本户"), this);
    basicButton->setGeometry(120, 120, 100, 24);
    basicButton->setStyleSheet(QStringLiteral("background-color: aqua;"));
    cashButton = new QRadioButton(QStringLiteral("现金"), this);
    cashButton->setGeometry(224, 120, 80, 24);
    bankButton->setChecked(true);

    okButton = addButton(QStringLiteral("确定"), {40, 152, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {192, 152, 81, 33});
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString AccountEditor::SelectedClass() const
{
    if (basicButton->isChecked())
        return QStringLiteral("基本户");
    if (cashButton->isChecked())
        return QStringLiteral("现金");
    return QStringLiteral("银行");
}

void AccountEditor::SelectClass(const QString& cls)
{
    if (cls == QStringLiteral("银行"))
        bankButton->setChecked(true);
    else if (cls == QStringLiteral("基本户"))
        basicButton->setChecked(true);
    else if (cls == QStringLiteral("现金"))
        cashButton->setChecked(true);
}

void AccountEditor::openNew()
{
    nameEdit->clear();
    currencyEdit->clear();
    remarkEdit->clear();
    bankButton->setChecked(true);
    openFor(-1, false);
}

void AccountEditor::openChange(qint64 rowId, const QString& name)
{
    const std::optional<QVariantMap> account = RowOf(QStringLiteral("日记帐菜单"), rowId);
    if (!account)
        throw DbError(QStringLiteral("科目已不存在"));
    m_oldName = account->value(QStringLiteral("科目名称")).toString();
    Q_UNUSED(name);
    nameEdit->setText(m_oldName);
    currencyEdit->setText(account->value(QStringLiteral("币种")).toString());
    remarkEdit->setText(account->value(QStringLiteral("备注")).toString());
    SelectClass(account->value(QStringLiteral("分类")).toString());
    openFor(rowId, false);
}

Account AccountEditor::typedAccount() const
{
    return {nameEdit->text(), currencyEdit->text(), remarkEdit->text(), SelectedClass()};
}

void AccountEditor::confirm()
{
    const qint64 self = rowId();
    if (AccountNameTaken(St.UnitName, nameEdit->text(), self)) {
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
        nameEdit->setFocus();
        return;
    }
    emit saved(row);
    accept();
}

void AccountEditor::change()
{
    const QString newName = nameEdit->text();
    if (MessageBox(QStringLiteral("请问是否把 ") + m_oldName + QStringLiteral(" 更改为 ") + newName + QStringLiteral(" ?"),
                   windowTitle(), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    try {
        ChangeAccount(St.UnitName, rowId(), typedAccount());
    } catch (const std::exception& e) {
        ReportError(e);
        emit saveFailed(rowId());
        nameEdit->setFocus();
        return;
    }
    emit saved(rowId());
    accept();
}
