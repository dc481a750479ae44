#include "PostingDialog.h"

#include "ChequePosting.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/EntryFields.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

PostingDialog::PostingDialog(QWidget* parent) : FormDialog(parent, QStringLiteral("Form29"), QStringLiteral("入帐"), {473, 141})
{
    bankBox = new QComboBox(this);
    bankBox->setObjectName(QStringLiteral("ComboBox1"));
    bankBox->setEditable(true);
    bankBox->setInsertPolicy(QComboBox::NoInsert);
    bankBox->setGeometry(104, 20, 225, 24);
    // No length limit on the line: it counts UTF-16 units and would cut a
    // listed name with a rare character; the text must match a listed name anyway.
    addCaption(QStringLiteral("银行"), 40, bankBox);

    categoryEdit = addField(QStringLiteral("凭证分类"), 24, {104, 60, 57, 24}, 1, EditX::WholeNumber, 5);
    categoryEdit->setObjectName(QStringLiteral("EditX1"));
    categoryName = addBox({168, 60, 161, 24}, QStringLiteral("凭证分类名称"));
    methodEdit = addField(QStringLiteral("结算方式"), 24, {104, 100, 57, 24}, 2, EditX::WholeNumber, 5);
    methodEdit->setObjectName(QStringLiteral("EditX2"));
    methodName = addBox({168, 100, 161, 24}, QStringLiteral("结算方式名称"));
    setFirstField(categoryEdit);

    okButton = addButton(QStringLiteral("确定"), {360, 16, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {360, 64, 81, 33});
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    ShowNameOnChange(categoryEdit, categoryName, &TDataModule1::SetFenLei, QStringLiteral("分类名称"));
    ShowNameOnChange(methodEdit, methodName, &TDataModule1::SetJieShuan, QStringLiteral("结算名称"));
    // Picking a bank leads on to the category.
    connect(bankBox, &QComboBox::activated, this, [this] {
        categoryEdit->setFocus();
        categoryEdit->SelectAll();
    });
}

int PostingDialog::OpenFor(int tab)
{
    // A cheque posted already is not asked about again.
    Dataset& cheque = *DataModule1->SetZhiPiao;
    if (cheque.active() && cheque.recNo() >= 0 && ChequePosted(cheque.bookmark().rowid)) {
        refusePosted();
        return QDialog::Rejected;
    }
    m_tab = tab;
    ReadLookupListsAgain();
    bankBox->clear();
    categoryEdit->clear();
    methodEdit->clear();
    bankBox->addItems(BankAccounts());
    bankBox->setCurrentIndex(-1);
    bankBox->setEditText(QString());
    return Open();
}

void PostingDialog::confirm()
{
    const QString title = windowTitle();
    const QString bank = ListedBank(BankAccounts(), bankBox->currentText());
    if (bank.isEmpty()) {
        Beep();
        MessageBox(QStringLiteral("请选择要转入的银行！"), title, MB_ICONEXCLAMATION);
        bankBox->setFocus();
        return;
    }
    Dataset& cheque = *DataModule1->SetZhiPiao;
    if (!cheque.active() || cheque.recNo() < 0) {
        Beep();  // no cheque to post
        reject();
        return;
    }
    ChequePosting posting;
    posting.cheque = cheque.bookmark().rowid;
    posting.unit = St.UnitName;
    posting.account = bank;
    posting.date = St.OperationDate;
    posting.summary = cheque.value(QStringLiteral("摘要")).toString();
    posting.amount = cheque.value(QStringLiteral("金额")).toDouble();
    posting.receipt = PostsReceipt(m_tab);
    posting.category = categoryName->text();
    posting.method = methodName->text();
    posting.operatorName = St.Operator;

    PostingResult result;
    try {
        result = PostCheque(posting);
    } catch (const std::exception& e) {
        ReportError(e);  // the database's own text, unless shown already
        MessageBox(QStringLiteral("入帐失败！"), title, MB_ICONEXCLAMATION);
        reject();
        return;
    }
    if (result.outcome == PostingOutcome::AlreadyPosted) {
        refusePosted();
        reject();
        return;
    }
    if (result.outcome == PostingOutcome::MonthClosed) {
        Beep();
        MessageBox(QStringLiteral("本月已结帐不能操作！"), title, MB_ICONEXCLAMATION);
        return;
    }
    if (result.outcome == PostingOutcome::NegativeBalance) {
        Beep();
        MessageBox(QStringLiteral("余额为负数，不能入帐！"), title, MB_ICONEXCLAMATION);
        return;
    }
    MessageBox(QStringLiteral("入帐成功！"), title, MB_ICONEXCLAMATION);
    accept();
}

void PostingDialog::refusePosted()
{
    Beep();
    MessageBox(QStringLiteral("该支票已入帐！"), windowTitle(), MB_ICONEXCLAMATION);
}
