#include "InsertionDialog.h"

#include "EntryFields.h"
#include "JournalRows.h"
#include "JournalRules.h"
#include "platform/Dataset.h"
#include "platform/Guard.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

InsertionDialog::InsertionDialog(QWidget* parent) : RowEditor(parent, QStringLiteral("Form13"), QStringLiteral("插入"), {477, 261})
{
    voucherEdit = addField(QStringLiteral("凭证编号"), 24, {96, 24, 137, 24}, 1, EditX::Money, 5);
    summaryEdit = addField(QStringLiteral("摘要"), 40, {96, 56, 353, 24}, 2, EditX::Text, 112);
    debitEdit = addField(QStringLiteral("借方金额"), 24, {96, 88, 129, 24}, 3, EditX::Money, 32767);
    // A payment of 1000.00 already takes 7 characters: no limit, as for 借方金额.
    creditEdit = addField(QStringLiteral("贷方金额"), 248, {320, 88, 129, 24}, 4, EditX::Money, 32767);
    categoryEdit = addField(QStringLiteral("凭证分类"), 24, {96, 120, 57, 24}, 5, EditX::WholeNumber, 5);
    CategoryName = addBox({160, 120, 289, 24}, QStringLiteral("凭证分类名称"));
    methodEdit = addField(QStringLiteral("结算方式"), 24, {96, 152, 57, 24}, 6, EditX::WholeNumber, 5);
    MethodName = addBox({160, 152, 289, 24}, QStringLiteral("结算方式名称"));
    remarkEdit = addField(QStringLiteral("备注"), 40, {96, 184, 353, 24}, 7, EditX::Text, 125);
    setFirstField(voucherEdit);

    dateEdit = new QDateEdit(this);
    dateEdit->setGeometry(96, 216, 353, 24);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setCalendarPopup(true);
    dateEdit->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    addCaption(QStringLiteral("日期"), 40, dateEdit);

    okButton = addButton(QStringLiteral("确定"), {264, 17, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {368, 17, 81, 33});
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    PairAmountFields(debitEdit, creditEdit);
    ShowNameOnChange(categoryEdit, CategoryName, &TDataModule1::SetFenLei, QStringLiteral("分类名称"));
    ShowNameOnChange(methodEdit, MethodName, &TDataModule1::SetJieShuan, QStringLiteral("结算名称"));
}

void InsertionDialog::openInsert(const QString& account)
{
    m_account = account;
    ReadLookupListsAgain();
    for (EditX* e : {voucherEdit, summaryEdit, debitEdit, creditEdit, categoryEdit, methodEdit, remarkEdit})
        e->clear();
    // Entries go into the operation month, so the picker starts on its day.
    dateEdit->setDate(St.OperationDate);
    Open();
}

void InsertionDialog::refuse(const QString& text, int flags)
{
    Beep();
    MessageBox(text, windowTitle(), flags);
    focusFirstField();
}

void InsertionDialog::confirm()
{
    const QString account = m_account;
    const QDate date = dateEdit->date();
    const int voucher = voucherEdit->ReadNumber().whole;
    if (summaryEdit->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("摘要不能为空，请重新输入！"), MB_ICONERROR);
        return;
    }
    if (date > St.StartDate) {
        refuse(QStringLiteral("不能超前作业！"), MB_ICONEXCLAMATION);
        return;
    }
    // The renumbering works on the operation month; an entry dated elsewhere
    // would leave a gap here and a duplicate number there.
    if (date.year() != St.Year || date.month() != St.Month) {
        refuse(QStringLiteral("日期不在本操作月份，请重新输入！"), MB_ICONEXCLAMATION);
        return;
    }
    if (voucher < 1 || voucher > NextVoucherNumber(St.UnitName, account, St.Year, St.Month)) {
        refuse(QStringLiteral("凭证编号超出范围，请重新输入！"), MB_ICONEXCLAMATION);
        return;
    }
    // An inserted entry changes every later running balance: each of them,
    // later months included, must stay covered.
    const qint64 net = ToCents(debitEdit->ReadNumber().amount) - ToCents(creditEdit->ReadNumber().amount);
    const qint64 balance = AccountBalanceCents(St.UnitName, account);
    const qint64 finalBalance = balance + net;
    if (finalBalance < 0 || !InsertKeepsBalances(St.UnitName, account, St.Year, St.Month, voucher, net)) {
        refuse(QStringLiteral("最后余额为负数，请重新输入！"), MB_ICONERROR);
        return;
    }
    if (!insert(voucher, date, finalBalance))
        return;
    accept();
}

bool InsertionDialog::insert(int voucher, const QDate& date, qint64 finalBalanceCents)
{
    JournalRow row = EntryRow(m_account, date, voucher, summaryEdit, debitEdit, creditEdit, CategoryName, MethodName, remarkEdit);
    row.direction = DirectionFor(finalBalanceCents);
    qint64 rowid = -1;
    try {
        rowid = InsertJournalEntry(row);
    } catch (const std::exception& e) {
        // Nothing is written; the dialog stays open with what the user typed.
        ReportError(e);
        emit saveFailed(-1);
        voucherEdit->setFocus();
        return false;
    }
    emit saved(rowid);
    return true;
}
