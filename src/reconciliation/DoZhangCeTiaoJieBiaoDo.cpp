#include "DoZhangCeTiaoJieBiaoDo.h"

#include "ReconciliationItems.h"
#include "core/Data_base.h"
#include "core/Global.h"
#include "core/ListWindow.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Guard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
// The columns of one side.
struct SideColumns {
    const char* caption;
    const char* amount;
    const char* total;
    const char* kind;
};
const SideColumns kBook = {"企业项目", "企业金额", "企业合计", "企业项目编号"};
const SideColumns kBank = {"银行项目", "银行金额", "银行合计", "银行项目编号"};

void writeSide(Dataset& items, const SideColumns& c, const ItemSide& side)
{
    items.setValue(QString::fromUtf8(c.caption), side.caption);
    items.setValue(QString::fromUtf8(c.amount), side.amountText);
    items.setValue(QString::fromUtf8(c.total), side.total);
    items.setValue(QString::fromUtf8(c.kind), side.kind);
}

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
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    NumberBox->setText(items.value(QStringLiteral("项目编号")).toString());
    unitSideBox->setCurrentIndex(qBound(0, items.value(QStringLiteral("企业项目编号")).toInt(), int(EmptyItem)));
    unitAmountEdit->setText(TypedItemAmount(items.value(QStringLiteral("企业合计")).toDouble()));
    bankSideBox->setCurrentIndex(qBound(0, items.value(QStringLiteral("银行项目编号")).toInt(), int(EmptyItem)));
    bankAmountEdit->setText(TypedItemAmount(items.value(QStringLiteral("银行合计")).toDouble()));
    return openFor(rowId);
}

void ItemEditor::confirm()
{
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    const ItemSide book = MakeItemSide(BookItemCaptions(), unitSideBox->currentIndex(), unitAmountEdit->ReadNumber().amount);
    const ItemSide bank = MakeItemSide(BankItemCaptions(), bankSideBox->currentIndex(), bankAmountEdit->ReadNumber().amount);
    if (adding()) {
        items.append();
        items.setValue(QStringLiteral("项目编号"), NumberBox->text().toInt());
        writeSide(items, kBook, book);
        writeSide(items, kBank, bank);
        items.setValue(QStringLiteral("单位名称"), St.UnitName);
        items.setValue(QStringLiteral("科目名称"), m_account);
        items.setValue(QStringLiteral("年"), St.Year);
        items.setValue(QStringLiteral("月"), St.Month);
        items.post();
        emit saved(items.bookmark().rowid);
        NumberBox->setText(QString::number(NumberBox->text().toInt() + 1));
        clearSides();
        focusFirstField();
    } else {
        if (!items.gotoBookmark({rowId(), 0}))
            return;
        items.edit();
        writeSide(items, kBook, book);
        writeSide(items, kBank, bank);
        items.post();
        emit saved(rowId());
        accept();
    }
}
