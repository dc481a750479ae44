#include "EntryEditor.h"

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

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
// Client heights: the outer window is 265 pixels high, 295 while 性质 shows.
const int kWidth = 477;
const int kHeight = 231;
const int kHeightWithNature = kHeight + (295 - 265);

const QString kGeneral = QStringLiteral("一般");

// A stored amount as the user would type it: "500", "0.3", "12.34".
QString amountText(double value)
{
    const qint64 cents = ToCents(value);
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString text = QString::number(magnitude / 100);
    if (magnitude % 100 != 0) {
        text += QLatin1Char('.') + QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
        if (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return cents < 0 ? QLatin1Char('-') + text : text;
}

// The amount of a money field, rounded to the cents that the balance check uses.
qint64 fieldCents(const EditX* field) { return ToCents(field->ReadNumber().amount); }
}  // namespace

EntryEditor::EntryEditor(QWidget* parent) : RowEditor(parent, QStringLiteral("Form12"), QStringLiteral("日记帐"), {kWidth, kHeight})
{
    VoucherBox = addBox({104, 24, 129, 24}, QStringLiteral("凭证编号"));
    VoucherBox->setObjectName(QStringLiteral("VoucherBox"));
    addCaption(QStringLiteral("凭证编号"), 24, VoucherBox);
    summaryEdit = addField(QStringLiteral("摘要"), 40, {104, 56, 345, 24}, 1, EditX::Text, 38);
    debitEdit = addField(QStringLiteral("借方金额"), 24, {104, 88, 129, 24}, 2, EditX::Money, 32767);
    creditEdit = addField(QStringLiteral("贷方金额"), 248, {320, 88, 129, 24}, 3, EditX::Money, 32767);
    categoryEdit = addField(QStringLiteral("凭证分类"), 24, {104, 120, 49, 24}, 4, EditX::WholeNumber, 5);
    CategoryName = addBox({160, 120, 289, 24}, QStringLiteral("凭证分类名称"));
    methodEdit = addField(QStringLiteral("结算方式"), 24, {104, 152, 49, 24}, 5, EditX::WholeNumber, 5);
    MethodName = addBox({160, 152, 289, 24}, QStringLiteral("结算方式名称"));
    remarkEdit = addField(QStringLiteral("备注"), 40, {104, 184, 345, 24}, 6, EditX::Text, 16);
    setFirstField(summaryEdit);

    natureBox = new QComboBox(this);
    natureBox->addItems({kGeneral, QStringLiteral("提备用金"), QStringLiteral("工资提现"), QStringLiteral("差旅费")});
    natureBox->setGeometry(104, 216, 129, 24);
    NatureLabel = addCaption(QStringLiteral("性质"), 40, natureBox);
    showNature(false);

    okButton = addButton(QStringLiteral("确定"), {264, 24, 81, 25}, true);
    cancelButton = addButton(QStringLiteral("取消"), {368, 24, 81, 25});
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    PairAmountFields(debitEdit, creditEdit);
    ShowNameOnChange(categoryEdit, CategoryName, &TDataModule1::SetFenLei, QStringLiteral("分类名称"));
    ShowNameOnChange(methodEdit, MethodName, &TDataModule1::SetJieShuan, QStringLiteral("结算名称"));
    connect(natureBox, &QComboBox::activated, this, &EntryEditor::natureChosen);
}

// A withdrawal is a payment out of the basic account: its amount goes to 贷方.
void EntryEditor::natureChosen()
{
    if (natureBox->currentText() == kGeneral) {
        summaryEdit->clear();
        summaryEdit->setFocus();
        return;
    }
    summaryEdit->setText(natureBox->currentText());
    debitEdit->clear();
    creditEdit->setFocus();
    creditEdit->SelectAll();
}

void EntryEditor::showNature(bool on)
{
    NatureLabel->setVisible(on);
    natureBox->setVisible(on);
    setFixedSize(kWidth, on ? kHeightWithNature : kHeight);
}

void EntryEditor::clearFields()
{
    for (EditX* e : {summaryEdit, debitEdit, creditEdit, categoryEdit, methodEdit, remarkEdit})
        e->clear();
}

void EntryEditor::openNew(const QString& account, bool basicAccount)
{
    m_account = account;
    m_basicAccount = basicAccount;
    ReadLookupListsAgain();
    VoucherBox->setText(QString::number(NextVoucherNumber(St.UnitName, account, St.Year, St.Month)));
    m_balanceCents = AccountBalanceCents(St.UnitName, account);
    if (basicAccount)
        natureBox->setCurrentIndex(0);
    showNature(basicAccount);
    clearFields();
    openFor(-1);
}

void EntryEditor::openChange(qint64 rowId, const QString& account)
{
    RowAsShown shown;
    const std::optional<JournalRow> row = ReadJournalRow(rowId, &shown);
    if (!row)
        throw DbError(QStringLiteral("要更改的记录已不存在"));
    m_account = account;
    m_basicAccount = false;
    ReadLookupListsAgain();
    m_balanceCents = BalanceBeforeCents(row->unit, row->account, row->year, row->month, row->voucher);
    m_rowAsShown = shown;

    showNature(false);
    clearFields();
    VoucherBox->setText(QString::number(row->voucher));
    summaryEdit->setText(row->summary);
    if (row->debitCents != 0)
        debitEdit->setText(amountText(FromCents(row->debitCents)));
    else
        creditEdit->setText(amountText(FromCents(row->creditCents)));
    // Rows hold the names; the fields take the numbers, which bring the names back.
    const QString& category = row->category;
    if (!category.isEmpty())
        categoryEdit->setText(DataModule1->SetFenLei->lookup({QStringLiteral("分类名称")}, {category}, QStringLiteral("编号"))
                           .toString());
    const QString& method = row->method;
    if (!method.isEmpty())
        methodEdit->setText(
            DataModule1->SetJieShuan->lookup({QStringLiteral("结算名称")}, {method}, QStringLiteral("编号")).toString());
    remarkEdit->setText(row->remark);
    openFor(rowId);
}

int EntryEditor::voucher() const { return VoucherBox->text().toInt(); }

void EntryEditor::closed() { showNature(false); }

void EntryEditor::confirm()
{
    const qint64 net = fieldCents(debitEdit) - fieldCents(creditEdit);
    // In add mode the account's balance, in change mode the balance before the entry.
    const qint64 newBalance = m_balanceCents + net;
    // Every running balance from the entry on must stay covered, later
    // months included. A new entry is checked as it is written, under the
    // account's lock, so that a second cashier's entry is counted too.
    if (newBalance < 0 || (!adding() && !ChangeKeepsBalances(St.UnitName, m_account, St.Year, St.Month, rowId(), net))) {
        refuseNegative();
        return;
    }
    if (adding())
        addEntry(newBalance);
    else
        changeEntry(newBalance);
}

// What the fields and the operation date give a row, in either mode.
JournalRow EntryEditor::typedRow(qint64 newBalanceCents) const
{
    JournalRow row = EntryRow(m_account, St.OperationDate, VoucherBox->text().toInt(), summaryEdit, debitEdit, creditEdit,
                              CategoryName, MethodName, remarkEdit);
    row.direction = DirectionFor(newBalanceCents);
    return row;
}

// A withdrawal from the basic account (性质 other than 一般) brings its
// cash receipt along when the unit has a cash account.
void EntryEditor::addEntry(qint64 newBalanceCents)
{
    const bool withdrawal = m_basicAccount && natureBox->currentText() != kGeneral;
    const std::optional<QString> cash = withdrawal ? CashAccountOf(St.UnitName) : std::nullopt;
    AddedEntry entry{};
    try {
        entry = AddJournalEntry(typedRow(newBalanceCents), cash);
    } catch (const NegativeBalance&) {
        refuseNegative();
        return;
    } catch (const std::exception& e) {
        // Nothing is written: the proposed number and the balance stay, and
        // a second 确定 tries the same entry again.
        ReportError(e);
        emit saveFailed(-1);
        summaryEdit->setFocus();
        return;
    }
    // Another cashier's entry may have taken the proposed number.
    m_balanceCents = entry.balanceCents;
    VoucherBox->setText(QString::number(entry.voucher + 1));
    emit saved(entry.rowid);
    if (cash) {
        accept();
        return;
    }
    clearFields();  // the editor stays open for the next entry
    summaryEdit->setFocus();
}

void EntryEditor::refuseNegative()
{
    Beep();
    MessageBox(QStringLiteral("余额为负数，请重新输入！"), windowTitle(), MB_ICONERROR);
    focusFirstField();
}

void EntryEditor::changeEntry(qint64 newBalanceCents)
{
    try {
        ChangeJournalEntry(rowId(), typedRow(newBalanceCents), m_rowAsShown);
    } catch (const std::exception& e) {
        ReportError(e);
        emit saveFailed(rowId());
        summaryEdit->setFocus();
        return;
    }
    emit saved(rowId());
    accept();
}
