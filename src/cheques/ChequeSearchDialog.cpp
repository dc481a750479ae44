#include "ChequeSearchDialog.h"

#include "Cheques.h"
#include "core/DataModule.h"
#include "core/ListWindow.h"
#include "platform/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QPushButton>

namespace {
const QSize kClient(688, 446);
const int kVisibleColumns = 9;

// A pick-only list that tells when its drop-down closes, picked or not.
class CloseUpComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onCloseUp;
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onCloseUp)
            onCloseUp();
    }
};
}  // namespace

ChequeSearchDialog::ChequeSearchDialog(QWidget* parent) : FormDialog(parent, QStringLiteral("Form28"), QStringLiteral("支票查找"), kClient)
{
    // The list part covers the dialog; every control stands on it.
    List = new DialogList(this, kClient, [this](ListCommand command) {
        if (command == ListCommand::Ok)
            confirm();
        else if (command == ListCommand::Cancel)
            reject();
    });

    auto* columns = new CloseUpComboBox(List);
    columns->setObjectName(QStringLiteral("ComboBox1"));
    columns->addItems(SearchColumnCaptions());
    columns->setCurrentIndex(0);
    columns->setGeometry(16, 16, 121, 25);
    columns->setAccessibleName(QStringLiteral("查找项目"));
    columns->onCloseUp = [this] { Guarded([this] { columnChosen(); }); };
    columnBox = columns;

    okButton = List->makeButton(List, ListCommand::Ok, {520, 16, 65, 25});
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setDefault(true);
    cancelButton = List->makeButton(List, ListCommand::Cancel, {600, 16, 65, 25});
    cancelButton->setObjectName(QStringLiteral("Button2"));

    valueEdit = new EditX(List, 1, EditX::Text, 125);
    valueEdit->setObjectName(QStringLiteral("Edit1"));
    valueEdit->setGeometry(16, 48, 649, 24);
    valueEdit->setAccessibleName(QStringLiteral("查找内容"));
    setFirstField(valueEdit);

    foundGrid = List->makeGrid(List, DataModule1->Other1, QStringLiteral("支票查找"), kChequeColumnWidths);
    List->keepAmountsWhole(2);  // 金额
    foundGrid->setGeometry(16, 80, 649, 350);
    foundGrid->setAccessibleName(QStringLiteral("查找结果"));
}

int ChequeSearchDialog::Open()
{
    LoadEmptyChequeSearch(*DataModule1->Other1);
    layOutGrid();
    valueEdit->clear();
    return FormDialog::Open();
}

void ChequeSearchDialog::layOutGrid()
{
    for (int c = 0; c < kVisibleColumns; ++c)
        foundGrid->setColumnReadOnly(c, true);
    List->ApplyColumnWidths();
}

void ChequeSearchDialog::columnChosen()
{
    valueEdit->clear();
    valueEdit->setFocus();
}

void ChequeSearchDialog::refuse(const QString& message)
{
    Beep();
    MessageBox(message, windowTitle(), MB_ICONEXCLAMATION);
    valueEdit->setFocus();
    valueEdit->SelectAll();
}

void ChequeSearchDialog::confirm()
{
    const QString value = valueEdit->text();
    if (value.isEmpty()) {
        refuse(QStringLiteral("请输入查找资料！"));
        return;
    }
    const int column = columnBox->currentIndex();
    // An amount is looked for as a number; a text that is none is said so
    // here, and what was found before stays.
    if (column == 0 && !SearchAmount(value)) {
        refuse(QStringLiteral("金额请输入数字！"));
        return;
    }
    LoadChequeSearch(*DataModule1->Other1, column, value);
    layOutGrid();
}

void ChequeSearchDialog::closed()
{
    Guarded([this] { List->SaveColumnWidths(); });
}
