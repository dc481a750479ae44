#include "DoZhangCeCai.h"

#include "DoZhangCe.h"
#include "platform/Dataset.h"
#include "platform/Guard.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"
#include "core/Global.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>

TForm11* Form11 = nullptr;

TForm11::TForm11(QWidget* parent) : FormDialog(parent, QStringLiteral("Form11"), QStringLiteral("科目"), {317, 211})
{
    Edit1 = addField(QStringLiteral("科目名称"), 24, {112, 24, 177, 24}, 1, EditX::Text, 10);
    Edit2 = addField(QStringLiteral("币种"), 40, {112, 56, 177, 24}, 2, EditX::Text, 10);
    Edit3 = addField(QStringLiteral("备注"), 40, {112, 88, 177, 24}, 3, EditX::Text, 112);
    setFirstField(Edit1);

    RadioButton1 = new QRadioButton(QStringLiteral("银行"), this);
    RadioButton1->setGeometry(24, 120, 90, 24);
    RadioButton2 = new QRadioButton(QStringLiteral("基本户"), this);
    RadioButton2->setGeometry(120, 120, 100, 24);
    RadioButton2->setStyleSheet(QStringLiteral("background-color: aqua;"));
    RadioButton3 = new QRadioButton(QStringLiteral("现金"), this);
    RadioButton3->setGeometry(224, 120, 80, 24);
    RadioButton1->setChecked(true);

    Button1 = addButton(QStringLiteral("确定"), {40, 152, 81, 33}, true);
    Button2 = addButton(QStringLiteral("取消"), {192, 152, 81, 33});
    connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QString TForm11::SelectedClass() const
{
    if (RadioButton2->isChecked())
        return QStringLiteral("基本户");
    if (RadioButton3->isChecked())
        return QStringLiteral("现金");
    return QStringLiteral("银行");
}

void TForm11::SelectClass(const QString& cls)
{
    if (cls == QStringLiteral("银行"))
        RadioButton1->setChecked(true);
    else if (cls == QStringLiteral("基本户"))
        RadioButton2->setChecked(true);
    else if (cls == QStringLiteral("现金"))
        RadioButton3->setChecked(true);
}

// Another account of the unit already has the typed name.
bool TForm11::nameTaken() const
{
    const Dataset& accounts = *DataModule1->ZhangCeC;
    const qint64 self = AddMode ? -1 : TextBuf.toLongLong();
    for (int i = 0; i < accounts.recordCount(); ++i)
        if (accounts.valueAt(i, 0).toString() == St.UnitName && accounts.valueAt(i, 1).toString() == Edit1->text()
            && accounts.rowidAt(i) != self)
            return true;
    return false;
}

void TForm11::Button1Click()
{
    if (nameTaken()) {
        Beep();
        MessageBox(QStringLiteral("科目名称已存在！"), windowTitle(), 48);
        Edit1->setFocus();
        Edit1->SelectAll();
        return;
    }
    if (AddMode)
        add();
    else
        change();
}

// At most one 基本户 per unit; at most one 现金 per currency and unit.
void TForm11::classStep(bool changing)
{
    Dataset& q = *DataModule1->SqlUpdate;
    const QString cls = SelectedClass();
    if (cls == QStringLiteral("基本户")) {
        q.setSql(QStringLiteral("update 日记帐菜单 set 分类 = '银行' where 分类 = '基本户' and 单位名称 = :unit"));
        q.setParam(QStringLiteral("unit"), St.UnitName);
        q.execSql();
    } else if (cls == QStringLiteral("现金")) {
        q.setSql(QStringLiteral("update 日记帐菜单 set 分类 = '银行' where 分类 = '现金' and 币种 = :currency"
                                " and 单位名称 = :unit")
                 + (changing ? QStringLiteral(" and 科目名称 <> :name") : QString()));
        q.setParam(QStringLiteral("currency"), Edit2->text());
        q.setParam(QStringLiteral("unit"), St.UnitName);
        if (changing)
            q.setParam(QStringLiteral("name"), Edit1->text());
        q.execSql();
    }
}

void TForm11::add()
{
    Dataset& accounts = *DataModule1->ZhangCeC;
    TForm10* journal = JournalWindow();
    try {
        Transaction t(DataModule1->ADOC);
        accounts.append();
        accounts.setValue(QStringLiteral("单位名称"), St.UnitName);
        accounts.setValue(QStringLiteral("科目名称"), Edit1->text());
        accounts.setValue(QStringLiteral("币种"), Edit2->text());
        accounts.setValue(QStringLiteral("备注"), Edit3->text());
        classStep(false);
        accounts.setValue(QStringLiteral("分类"), SelectedClass());
        accounts.post();
        t.commit();
    } catch (const std::exception& e) {
        ReportError(e);  // unless the refused post has shown it already
        accounts.cancel();
        accounts.reopen();
        Edit1->setFocus();
        return;
    }
    if (journal) {
        // The first account becomes the selected tab; later ones leave it alone.
        const QSignalBlocker quiet(journal->TabControl1);
        journal->TabControl1->addTab(Edit1->text());
    }
    TForm10::LoadAccounts();
    if (journal)
        journal->TabControl1Change();
    accept();
    Edit1->setFocus();
}

void TForm11::change()
{
    TForm10* journal = JournalWindow();
    const QString oldName = journal ? journal->SelectedTab() : QString();
    const QString newName = Edit1->text();
    Answer = MessageBox(QStringLiteral("请问是否把 ") + oldName + QStringLiteral(" 更改为 ") + newName + QStringLiteral(" ?"),
                        windowTitle(), 36);
    if (Answer != IDYES)
        return;
    Dataset& accounts = *DataModule1->ZhangCeC;
    const Dataset::Bookmark bm{TextBuf.toLongLong(), 0};
    try {
        Transaction t(DataModule1->ADOC);
        if (!accounts.gotoBookmark(bm))
            throw DbError(QStringLiteral("科目已不存在"));
        accounts.edit();
        accounts.setValue(QStringLiteral("单位名称"), St.UnitName);
        accounts.setValue(QStringLiteral("科目名称"), newName);
        accounts.setValue(QStringLiteral("币种"), Edit2->text());
        accounts.setValue(QStringLiteral("备注"), Edit3->text());
        classStep(true);
        accounts.setValue(QStringLiteral("分类"), SelectedClass());
        accounts.post();
        if (newName != oldName) {
            // The entries and reconciliation items of the account go with its new name.
            Dataset& q = *DataModule1->SqlUpdate;
            for (const char* table : {"日记帐", "银行余额调节表"}) {
                q.setSql(QStringLiteral("update %1 set 科目名称 = :new where 单位名称 = :unit and 科目名称 = :old")
                             .arg(QString::fromUtf8(table)));
                q.setParam(QStringLiteral("new"), newName);
                q.setParam(QStringLiteral("unit"), St.UnitName);
                q.setParam(QStringLiteral("old"), oldName);
                q.execSql();
            }
        }
        t.commit();
    } catch (const std::exception& e) {
        ReportError(e);
        accounts.cancel();
        accounts.reopen();
        accounts.gotoBookmark(bm);
        Edit1->setFocus();
        return;
    }
    if (journal) {
        const QSignalBlocker quiet(journal->TabControl1);
        journal->TabControl1->setTabText(journal->TabControl1->currentIndex(), newName);
        journal->TabControl1Change();
    }
    accept();
    TForm10::LoadAccounts();
}
