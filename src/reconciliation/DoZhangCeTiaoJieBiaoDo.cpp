#include "DoZhangCeTiaoJieBiaoDo.h"

#include "DoZhangCeTiaoJieBiao.h"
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

TForm19* Form19 = nullptr;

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

TForm19::TForm19(QWidget* parent) : FormDialog(parent, QStringLiteral("Form19"), QStringLiteral("新增"), {661, 150})
{
    NumberBox = addBox({104, 24, 129, 24}, QStringLiteral("凭证编号"));
    NumberBox->setObjectName(QStringLiteral("NumberBox"));
    addCaption(QStringLiteral("凭证编号"), 24, NumberBox);
    BitBtn1 = addButton(QStringLiteral("确定"), {264, 17, 81, 33}, true);
    BitBtn2 = addButton(QStringLiteral("取消"), {368, 17, 81, 33});

    ComboBox1 = kindList(this, BookItemCaptions(), {104, 64, 217, 24});
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    addCaption(QStringLiteral("企业项目"), 24, ComboBox1);
    ComboBox2 = kindList(this, BankItemCaptions(), {416, 64, 217, 24});
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    addCaption(QStringLiteral("银行项目"), 336, ComboBox2);
    EditX1 = addField(QStringLiteral("企业金额"), 24, {104, 96, 217, 24}, 1, EditX::Money, 32767);
    EditX1->setObjectName(QStringLiteral("EditX1"));
    EditX2 = addField(QStringLiteral("银行金额"), 336, {416, 96, 217, 24}, 2, EditX::Money, 32767);
    EditX2->setObjectName(QStringLiteral("EditX2"));
    setFirstField(EditX1);

    connect(BitBtn1, &QPushButton::clicked, this, Guard([this] { BitBtn1Click(); }, [this] { recoverFromFailedSave(); }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // A kind picked leads on to its amount.
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        EditX1->setFocus();
        EditX1->SelectAll();
    });
    connect(ComboBox2, &QComboBox::activated, this, [this] {
        EditX2->setFocus();
        EditX2->SelectAll();
    });
}

void TForm19::clearSides()
{
    ComboBox1->setCurrentIndex(EmptyItem);
    ComboBox2->setCurrentIndex(EmptyItem);
    EditX1->clear();
    EditX2->clear();
}

int TForm19::OpenForAdd()
{
    AddMode = true;
    setWindowTitle(QStringLiteral("新增"));
    NumberBox->setText(QString::number(St.Counter));
    clearSides();
    return Open();
}

int TForm19::OpenForChange()
{
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    AddMode = false;
    setWindowTitle(QStringLiteral("更改"));
    TextBuf = QString::number(items.bookmark().rowid);
    NumberBox->setText(items.value(QStringLiteral("项目编号")).toString());
    ComboBox1->setCurrentIndex(qBound(0, items.value(QStringLiteral("企业项目编号")).toInt(), int(EmptyItem)));
    EditX1->setText(TypedItemAmount(items.value(QStringLiteral("企业合计")).toDouble()));
    ComboBox2->setCurrentIndex(qBound(0, items.value(QStringLiteral("银行项目编号")).toInt(), int(EmptyItem)));
    EditX2->setText(TypedItemAmount(items.value(QStringLiteral("银行合计")).toDouble()));
    return Open();
}

void TForm19::BitBtn1Click()
{
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    const ItemSide book = MakeItemSide(BookItemCaptions(), ComboBox1->currentIndex(), EditX1->ReadNumber().amount);
    const ItemSide bank = MakeItemSide(BankItemCaptions(), ComboBox2->currentIndex(), EditX2->ReadNumber().amount);
    if (AddMode) {
        items.append();
        items.setValue(QStringLiteral("项目编号"), NumberBox->text().toInt());
        writeSide(items, kBook, book);
        writeSide(items, kBank, bank);
        items.setValue(QStringLiteral("单位名称"), St.UnitName);
        items.setValue(QStringLiteral("科目名称"), TabText);
        items.setValue(QStringLiteral("年"), St.Year);
        items.setValue(QStringLiteral("月"), St.Month);
        items.post();
        ++St.Counter;
        NumberBox->setText(QString::number(St.Counter));
        clearSides();
        focusFirstField();
    } else {
        items.edit();
        writeSide(items, kBook, book);
        writeSide(items, kBank, bank);
        items.post();
        accept();
    }
}

// The statement shows what the books hold again, back on the item being
// changed; the dialog stays open with what was typed.
void TForm19::recoverFromFailedSave()
{
    const Dataset::Bookmark at = DataModule1->ZhangCeTiaoJieBiao->bookmark();
    if (Form18)
        Form18->List->ReloadAt(at);
    if (AddMode)
        focusFirstField();
}
