#include "ItemEditor.h"

#include "ReconciliationItems.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/Queries.h"
#include "core/ListWindow.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Guard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
QComboBox* kindList(QWidget* parent, const QStringList& captions, const QRect& at)
{
    auto* list = new QComboBox(parent);
    list->addItems(captions);
    list->setFont(SongFont(15, false));
    list->setGeometry(at);
    return list;
}
}  // namespace

ItemEditor::ItemEditor(QWidget* parent) : RowEditor(parent, QStringLiteral("Form19"), QStringLiteral("新增"), {661, 150})
{
    NumberBox = addBox({104, 24, 129, 24}, QStringLiteral("凭证编号"));
    NumberBox->setObjectName(QStringLiteral("NumberBox"));
    addCaption(QStringLiteral("凭证编号"), 24, NumberBox);
    okButton = addButton(QStringLiteral("确定"), {264, 17, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {368, 17, 81, 33});

    unitSideBox = kindList(this, BookItemCaptions(), {104, 64, 217, 24});
    unitSideBox->setObjectName(QStringLiteral("ComboBox1"));
    addCaption(QStringLiteral("企业项目"), 24, unitSideBox);
    bankSideBox = kindList(this, BankItemCaptions(), {416, 64, 217, 24});
    bankSideBox->setObjectName(QStringLiteral("ComboBox2"));
    addCaption(QStringLiteral("银行项目"), 336, bankSideBox);
    unitAmountEdit = addField(QStringLiteral("企业金额"), 24, {104, 96, 217, 24}, 1, EditX::Money, 32767);
    unitAmountEdit->setObjectName(QStringLiteral("EditX1"));
    bankAmountEdit = addField(QStringLiteral("银行金额"), 336, {416, 96, 217, 24}, 2, EditX::Money, 32767);
    bankAmountEdit->setObjectName(QStringLiteral("EditX2"));
    setFirstField(unitAmountEdit);

    connect(okButton, &QPushButton::clicked, this, guardedSave([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A kind picked leads on to its amount.
    connect(unitSideBox, &QComboBox::activated, this, [this] {
        unitAmountEdit->setFocus();
        unitAmountEdit->SelectAll();
    });
    connect(bankSideBox, &QComboBox::activated, this, [this] {
        bankAmountEdit->setFocus();
        bankAmountEdit->SelectAll();
    });
}

void ItemEditor::clearSides()
{
    unitSideBox->setCurrentIndex(EmptyItem);
    bankSideBox->setCurrentIndex(EmptyItem);
    unitAmountEdit->clear();
    bankAmountEdit->clear();
}

int ItemEditor::openNew(const QString& account, int number)
{
    m_account = account;
    NumberBox->setText(QString::number(number));
    clearSides();
    return openFor(-1);
}

int ItemEditor::openChange(qint64 rowId)
{
    const std::optional<QVariantMap> item = RowOf(QStringLiteral("银行余额调节表"), rowId);
    if (!item)
        throw DbError(QStringLiteral("要更改的项目已不存在"));
    NumberBox->setText(item->value(QStringLiteral("项目编号")).toString());
    unitSideBox->setCurrentIndex(qBound(0, item->value(QStringLiteral("企业项目编号")).toInt(), int(EmptyItem)));
    unitAmountEdit->setText(TypedItemAmount(item->value(QStringLiteral("企业合计")).toDouble()));
    bankSideBox->setCurrentIndex(qBound(0, item->value(QStringLiteral("银行项目编号")).toInt(), int(EmptyItem)));
    bankAmountEdit->setText(TypedItemAmount(item->value(QStringLiteral("银行合计")).toDouble()));
    return openFor(rowId);
}

void ItemEditor::confirm()
{
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    ItemRow item;
    item.number = NumberBox->text().toInt();
    item.book = MakeItemSide(BookItemCaptions(), unitSideBox->currentIndex(), unitAmountEdit->ReadNumber().amount);
    item.bank = MakeItemSide(BankItemCaptions(), bankSideBox->currentIndex(), bankAmountEdit->ReadNumber().amount);
    const qint64 row = WriteItem(items, rowId(), item, St.UnitName, m_account, St.Year, St.Month);
    // On after the number it was stored under: another cashier may have taken the proposed one.
    const int stored = adding() ? items.value(QStringLiteral("项目编号")).toInt() : item.number;
    emit saved(row);
    if (adding()) {
        NumberBox->setText(QString::number(stored + 1));
        clearSides();
        focusFirstField();
    } else {
        accept();
    }
}
