#include "DoZhangCeDo.h"

#include "DoZhangCe.h"
#include "EntryFields.h"
#include "JournalRows.h"
#include "JournalRules.h"
#include "platform/Dataset.h"
#include "platform/Guard.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"
#include "core/Global.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TForm12* Form12 = nullptr;

namespace {
// Client heights: the outer window is 265 pixels high, 295 while 性质 shows.
const int kWidth = 477;
const int kHeight = 231;
const int kHeightWithNature = kHeight + (295 - 265);

const QString kBasicAccount = QStringLiteral("基本户");
const QString kCashAccount = QStringLiteral("现金");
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

TForm12::TForm12(QWidget* parent) : FormDialog(parent, QStringLiteral("Form12"), QStringLiteral("日记帐"), {kWidth, kHeight})
{
    VoucherBox = addBox({104, 24, 129, 24}, QStringLiteral("凭证编号"));
    VoucherBox->setObjectName(QStringLiteral("VoucherBox"));
    addCaption(QStringLiteral("凭证编号"), 24, VoucherBox);
    Edit1 = addField(QStringLiteral("摘要"), 40, {104, 56, 345, 24}, 1, EditX::Text, 38);
    Edit2 = addField(QStringLiteral("借方金额"), 24, {104, 88, 129, 24}, 2, EditX::Money, 32767);
    Edit3 = addField(QStringLiteral("贷方金额"), 248, {320, 88, 129, 24}, 3, EditX::Money, 32767);
    Edit4 = addField(QStringLiteral("凭证分类"), 24, {104, 120, 49, 24}, 4, EditX::WholeNumber, 5);
    CategoryName = addBox({160, 120, 289, 24}, QStringLiteral("凭证分类名称"));
    Edit5 = addField(QStringLiteral("结算方式"), 24, {104, 152, 49, 24}, 5, EditX::WholeNumber, 5);
    MethodName = addBox({160, 152, 289, 24}, QStringLiteral("结算方式名称"));
    Edit6 = addField(QStringLiteral("备注"), 40, {104, 184, 345, 24}, 6, EditX::Text, 16);
    setFirstField(Edit1);

    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({kGeneral, QStringLiteral("提备用金"), QStringLiteral("工资提现"), QStringLiteral("差旅费")});
    ComboBox1->setGeometry(104, 216, 129, 24);
    NatureLabel = addCaption(QStringLiteral("性质"), 40, ComboBox1);
    showNature(false);

    Button1 = addButton(QStringLiteral("确定"), {264, 24, 81, 25}, true);
    Button2 = addButton(QStringLiteral("取消"), {368, 24, 81, 25});
    connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    PairAmountFields(Edit2, Edit3);
    ShowNameOnChange(Edit4, CategoryName, &TDataModule1::SetFenLei, QStringLiteral("分类名称"));
    ShowNameOnChange(Edit5, MethodName, &TDataModule1::SetJieShuan, QStringLiteral("结算名称"));
    connect(ComboBox1, &QComboBox::activated, this, &TForm12::natureChosen);
}

// A withdrawal is a payment out of the basic account: its amount goes to 贷方.
void TForm12::natureChosen()
{
    if (ComboBox1->currentText() == kGeneral) {
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
    Edit1->setText(ComboBox1->currentText());
    Edit2->clear();
    Edit3->setFocus();
    Edit3->SelectAll();
}

void TForm12::showNature(bool on)
{
    NatureLabel->setVisible(on);
    ComboBox1->setVisible(on);
    setFixedSize(kWidth, on ? kHeightWithNature : kHeight);
}

void TForm12::clearFields()
{
    for (EditX* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        e->clear();
}

void TForm12::OpenForAdd()
{
    TForm10* journal = JournalWindow();
    const QString account = journal ? journal->SelectedTab() : QString();
    St.Counter = NextVoucherNumber(St.UnitName, account, St.Year, St.Month);
    VoucherBox->setText(QString::number(St.Counter));
    St.Balance = FromCents(AccountBalanceCents(St.UnitName, account));
    AddMode = true;
    setWindowTitle(QStringLiteral("新增"));
    TabText = account;
    const bool basic = journal && journal->SelectedClass() == kBasicAccount;
    if (basic)
        ComboBox1->setCurrentIndex(0);
    showNature(basic);
    clearFields();
    Open();
}

void TForm12::OpenForChange()
{
    Dataset& rows = *DataModule1->ZhangCe;
    TForm10* journal = JournalWindow();
    if (rows.isEmpty()) {
        Beep();
        MessageBox(QStringLiteral("没有资料可以更改！"), journal ? journal->windowTitle() : windowTitle(), 48);
        return;
    }
    const QString account = journal ? journal->SelectedTab() : QString();
    const int voucher = rows.value(QStringLiteral("凭证编号")).toInt();
    St.Balance = FromCents(BalanceBeforeCents(St.UnitName, account, St.Year, St.Month, voucher));
    AddMode = false;
    TabText = account;
    TextBuf = QString::number(rows.bookmark().rowid);
    setWindowTitle(QStringLiteral("更改"));

    showNature(false);
    clearFields();
    VoucherBox->setText(QString::number(voucher));
    Edit1->setText(rows.value(QStringLiteral("摘要")).toString());
    const double debit = rows.value(QStringLiteral("借方")).toDouble();
    if (ToCents(debit) != 0)
        Edit2->setText(amountText(debit));
    else
        Edit3->setText(amountText(rows.value(QStringLiteral("贷方")).toDouble()));
    // Rows hold the names; the fields take the numbers, which bring the names back.
    const QString category = rows.value(QStringLiteral("凭证分类")).toString();
    if (!category.isEmpty())
        Edit4->setText(DataModule1->SetFenLei->lookup({QStringLiteral("分类名称")}, {category}, QStringLiteral("编号"))
                           .toString());
    const QString method = rows.value(QStringLiteral("结算方式")).toString();
    if (!method.isEmpty())
        Edit5->setText(
            DataModule1->SetJieShuan->lookup({QStringLiteral("结算名称")}, {method}, QStringLiteral("编号")).toString());
    Edit6->setText(rows.value(QStringLiteral("备注")).toString());
    Open();
}

void TForm12::shown()
{
    if (TForm10* journal = JournalWindow())
        journal->SetGridReadOnly(false);
}

void TForm12::closed()
{
    if (TForm10* journal = JournalWindow())
        journal->SetGridReadOnly(true);
    showNature(false);
}

void TForm12::Button1Click()
{
    const qint64 net = fieldCents(Edit2) - fieldCents(Edit3);
    // In add mode the account's balance, in change mode the balance before the entry.
    const qint64 newBalance = ToCents(St.Balance) + net;
    // Every running balance from the entry on must stay covered, later months included.
    const bool holds = AddMode ? AddKeepsBalances(St.UnitName, TabText, St.Year, St.Month, net)
                               : ChangeKeepsBalances(St.UnitName, TabText, St.Year, St.Month, TextBuf.toLongLong(), net);
    if (newBalance < 0 || !holds) {
        Beep();
        MessageBox(QStringLiteral("余额为负数，请重新输入！"), windowTitle(), 16);
        focusFirstField();
        return;
    }
    if (AddMode)
        addEntry(newBalance);
    else
        changeEntry(newBalance);
}

// What the fields and the operation date give a row, in either mode.
JournalRow TForm12::typedRow(qint64 newBalanceCents) const
{
    JournalRow row = EntryRow(TabText, St.OperationDate, VoucherBox->text().toInt(), Edit1, Edit2, Edit3,
                              CategoryName, MethodName, Edit6);
    row.direction = DirectionFor(newBalanceCents);
    return row;
}

void TForm12::addEntry(qint64 newBalanceCents)
{
    Dataset& rows = *DataModule1->ZhangCe;
    TForm10* journal = JournalWindow();
    const bool withdrawal = journal && journal->SelectedClass() == kBasicAccount && ComboBox1->currentText() != kGeneral;
    if (withdrawal)
        EntryKey = DataModule1->ZhangCeC->lookup({QStringLiteral("单位名称"), QStringLiteral("分类")},
                                                 {St.UnitName, kCashAccount}, QStringLiteral("科目名称"));
    const bool cashReceipt = withdrawal && !EntryKey.isNull();
    const JournalRow entry = typedRow(newBalanceCents);

    // The entry and its cash receipt are written together or not at all, so
    // that a failure leaves the books, the proposed number and the balance as
    // they were, and a second 确定 tries the same entry again.
    try {
        Transaction t(DataModule1->ADOC);
        AppendJournalRow(entry);
        if (cashReceipt) {
            // No balance check: a receipt only raises the cash balance.
            JournalRow cash = entry;
            cash.account = EntryKey.toString();
            cash.voucher = NextVoucherNumber(St.UnitName, cash.account, St.Year, St.Month);
            cash.debit = entry.credit;
            cash.credit = 0;
            cash.direction = QStringLiteral("借");
            AppendJournalRow(cash);
        }
        t.commit();
    } catch (const std::exception& e) {
        ReportError(e);
        recoverFromFailedWrite({});
        return;
    }
    St.Balance = FromCents(newBalanceCents);
    ++St.Counter;
    VoucherBox->setText(QString::number(St.Counter));
    if (journal) {
        journal->TabControl1Change();
        rows.last();
    }
    if (cashReceipt) {
        accept();
        return;
    }
    if (journal)
        journal->SetGridReadOnly(false);  // the editor stays open for the next entry
    clearFields();
    Edit1->setFocus();
}

void TForm12::changeEntry(qint64 newBalanceCents)
{
    const Dataset::Bookmark row{TextBuf.toLongLong(), 0};
    try {
        ChangeJournalRow(row.rowid, typedRow(newBalanceCents));
    } catch (const std::exception& e) {
        ReportError(e);
        recoverFromFailedWrite(row);
        return;
    }
    if (TForm10* journal = JournalWindow())
        journal->ReloadAt(row);
    accept();
}

// Drops what the dataset holds but the books do not, reloads the month and
// lays the grid out again, back on the row being changed; the fields keep
// what the user typed.
void TForm12::recoverFromFailedWrite(const Dataset::Bookmark& returnTo)
{
    if (TForm10* journal = JournalWindow()) {
        journal->ReloadAt(returnTo);
        journal->SetGridReadOnly(false);  // the dialog stays open
    } else {
        DataModule1->ZhangCe->cancel();
        DataModule1->ZhangCe->reopen();
    }
    Edit1->setFocus();
}
