#include "ChequeEditor.h"

#include "Cheques.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The window is 654 × 259 with its frame.
const QSize kClient(646, 225);
const int kTextLength = 125;

// An empty text is stored as empty text, whether or not it was ever typed.
QString text(const EditX* field)
{
    const QString t = field->text();
    return t.isNull() ? QStringLiteral("") : t;
}
}  // namespace

ChequeEditor::ChequeEditor(QWidget* parent) : RowEditor(parent, QStringLiteral("Form27"), QStringLiteral("新增"), kClient)
{
    // Two columns of caption and field; 备注 across the width below them.
    NumberBox = addBox({96, 16, 209, 24}, QStringLiteral("编号"));
    NumberBox->setObjectName(QStringLiteral("NumberBox"));
    addCaption(QStringLiteral("编号"), 16, NumberBox);
    summaryEdit = addField(QStringLiteral("摘要"), 16, {96, 48, 209, 24}, 1, EditX::Text, kTextLength);
    amountEdit = addField(QStringLiteral("金额"), 16, {96, 80, 209, 24}, 2, EditX::Money, 16);
    payeeAccountEdit = addField(QStringLiteral("票据帐号"), 328, {416, 16, 209, 24}, 3, EditX::Text, kTextLength);
    payeeUnitEdit = addField(QStringLiteral("票据单位"), 328, {416, 48, 209, 24}, 4, EditX::Text, kTextLength);
    payeeBankEdit = addField(QStringLiteral("票据行"), 328, {416, 80, 209, 24}, 5, EditX::Text, kTextLength);
    remarkEdit = addField(QStringLiteral("备注"), 16, {96, 112, 529, 24}, 6, EditX::Text, kTextLength);
    const char* names[6] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};
    EditX* fields[6] = {summaryEdit, amountEdit, payeeAccountEdit, payeeUnitEdit, payeeBankEdit, remarkEdit};
    for (int i = 0; i < 6; ++i)
        fields[i]->setObjectName(QString::fromLatin1(names[i]));
    setFirstField(summaryEdit);

    okButton = addButton(QStringLiteral("确定"), {232, 168, 81, 25}, true);
    cancelButton = addButton(QStringLiteral("取消"), {333, 168, 81, 25});
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }));
    // Without the register, the books refused the cheque: the list drops what they do not hold.
    connect(this, &RowEditor::saveFailed, this, [this](qint64 rowId) {
        if (listFollows())
            return;
        Dataset& rows = *DataModule1->SetZhiPiao;
        rows.cancel();
        if (rows.sql().isEmpty())
            return;
        rows.reopen();
        rows.gotoBookmark({rowId, 0});
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(payeeAccountEdit, &QLineEdit::textChanged, this, Guard([this] { payeeAccountChanged(); }));
}

void ChequeEditor::ClearFields()
{
    for (EditX* e : {summaryEdit, amountEdit, payeeAccountEdit, payeeUnitEdit, payeeBankEdit, remarkEdit})
        e->clear();
}

void ChequeEditor::openNew(const QString& status, int number)
{
    m_status = status;
    ClearFields();
    NumberBox->setText(QString::number(number));
    openFor(-1);
}

void ChequeEditor::openChange(qint64 rowId, const QString& status)
{
    const std::optional<ChequeRow> cheque = ReadChequeRow(rowId);
    if (!cheque)
        throw DbError(QStringLiteral("要更改的支票已不存在"));
    // The cheque's own status, whichever tab it was opened from.
    m_status = cheque->status.isEmpty() ? status : cheque->status;
    ClearFields();
    NumberBox->setText(QString::number(cheque->number));
    // The account number comes before name and bank, so that the cheque's
    // own name and bank stand over what the directory brings.
    summaryEdit->setText(cheque->summary);
    amountEdit->setText(AmountText(FromCents(cheque->amountCents)));
    payeeAccountEdit->setText(cheque->payeeAccount);
    payeeUnitEdit->setText(cheque->payeeUnit);
    payeeBankEdit->setText(cheque->payeeBank);
    remarkEdit->setText(cheque->remark);
    openFor(rowId);
}

void ChequeEditor::payeeAccountChanged()
{
    if (const std::optional<Payer> payer = LookUpPayer(payeeAccountEdit->text())) {
        payeeUnitEdit->setText(payer->name);
        payeeBankEdit->setText(payer->bank);
    } else {
        payeeUnitEdit->clear();
        payeeBankEdit->clear();
    }
}

void ChequeEditor::confirm()
{
    if (!saveCheque())
        return;
    if (adding())  // the next cheque's number, without asking the books again
        NumberBox->setText(QString::number(NumberBox->text().toInt() + 1));
    rememberPayer();
    if (adding()) {
        ClearFields();
        focusFirstField();  // ready for the next cheque
    } else {
        accept();
    }
}

// Writes the cheque into the register's list: a new row on the tab's status
// and the current unit, or the changes of the row being changed.
bool ChequeEditor::saveCheque()
{
    ChequeRow cheque;
    try {
        cheque.amountCents = ToCents(amountEdit->ReadNumber().amount);
    } catch (const std::exception& e) {
        ReportError(e);
        amountEdit->setFocus();
        amountEdit->SelectAll();
        return false;
    }
    if (!adding() && !ReadChequeRow(rowId())) {
        // The cheque is no longer in the list: there is nothing to change.
        Beep();
        reject();
        return false;
    }
    cheque.number = NumberBox->text().toInt();
    cheque.status = m_status;
    cheque.summary = text(summaryEdit);
    cheque.payeeAccount = text(payeeAccountEdit);
    cheque.payeeUnit = text(payeeUnitEdit);
    cheque.payeeBank = text(payeeBankEdit);
    cheque.remark = text(remarkEdit);
    qint64 row = -1;
    try {
        row = WriteCheque(rowId(), cheque, St.UnitName, St.OperationDate);
    } catch (const std::exception& e) {
        ReportError(e);  // a refused row has been shown by the data module already
        emit saveFailed(rowId());
        return false;
    }
    if (adding())  // the number it was stored under: another cashier may have taken the proposed one
        if (const std::optional<ChequeRow> stored = ReadChequeRow(row))
            NumberBox->setText(QString::number(stored->number));
    emit saved(row);
    return true;
}

// The cheque is saved by now; a directory that refuses the row costs only
// the name and bank next time.
void ChequeEditor::rememberPayer()
{
    try {
        RememberPayer(text(payeeAccountEdit), text(payeeUnitEdit), text(payeeBankEdit));
    } catch (const std::exception&) {
        Beep();
        MessageBox(QStringLiteral("支票保存错误！"), windowTitle(), MB_ICONERROR);
    }
}
