#include "DoJieZhang.h"

#include "DoZhangCe.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"
#include "core/Global.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

TForm17* Form17 = nullptr;

TForm17::TForm17(QWidget* parent) : QDialog(parent)
{
    SetUpDialog(this, QStringLiteral("Form17"), QStringLiteral("结帐"), {267, 108});

    auto list = [this](const QString& caption, int labelX, int x, int visible) {
        auto* box = new QComboBox(this);
        box->setGeometry(x, 16, 81, 24);
        box->setMaxVisibleItems(visible);
        // A list that drops below the box; the style's own pop-up ignores the item count.
        box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        auto* l = new QLabel(caption, this);
        l->setGeometry(labelX, 18, x - labelX, 20);
        l->setBuddy(box);
        return box;
    };
    ComboBox1 = list(QStringLiteral("年"), 24, 48, 10);
    ComboBox2 = list(QStringLiteral("月"), 136, 160, 12);
    fillYears();
    for (int m = 1; m <= 12; ++m)
        ComboBox2->addItem(QString::number(m));

    Button1 = new QPushButton(QStringLiteral("确定结帐"), this);
    Button1->setGeometry(24, 53, 105, 33);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消结帐"), this);
    Button2->setGeometry(135, 53, 106, 33);
    connect(Button1, &QPushButton::clicked, this, &TForm17::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm17::Button2Click);
}

// 2003 to 2030, stretched to ten years past the start and back to an earlier
// operation year, so that the operation year is always there to pick.
void TForm17::fillYears()
{
    const int from = std::min(2003, int(St.Year ? St.Year : 2003));
    const int to = std::max({2030, St.StartDate.isValid() ? St.StartDate.year() + 10 : 2030, int(St.Year)});
    if (ComboBox1->count() == to - from + 1 && ComboBox1->itemText(0).toInt() == from)
        return;
    ComboBox1->clear();
    for (int y = from; y <= to; ++y)
        ComboBox1->addItem(QString::number(y));
}

void TForm17::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
    fillYears();
    ComboBox1->setCurrentIndex(ComboBox1->findText(QString::number(St.Year)));
    ComboBox2->setCurrentIndex(St.Month - 1);
}

void TForm17::markMonth(bool closed)
{
    try {
        Dataset& q = *DataModule1->SqlUpdate;
        q.setSql(QStringLiteral("update 日记帐 set 结帐 = :closed where 年 = :year and 月 = :month"));
        q.setParam(QStringLiteral("closed"), closed);
        q.setParam(QStringLiteral("year"), ComboBox1->currentText().toInt());
        q.setParam(QStringLiteral("month"), ComboBox2->currentText().toInt());
        q.execSql();
        if (TForm10* journal = JournalWindow())
            journal->TabControl1Change();
    } catch (...) {
        // The failure goes to the program's error box; the dialog still closes.
        QDialog::reject();
        throw;
    }
}

void TForm17::Button1Click()
{
    markMonth(true);
    Beep();
    MessageBox(QStringLiteral("结帐成功！"), windowTitle(), 48);
    accept();
}

void TForm17::Button2Click()
{
    markMonth(false);
    Beep();
    MessageBox(QStringLiteral("取消结帐成功！"), windowTitle(), 48);
    QDialog::reject();
}

void TForm17::reject() { Button2Click(); }

void TForm17::closeEvent(QCloseEvent* event)
{
    // QDialog would turn the close into reject(), which here reopens the month.
    event->accept();
    QDialog::done(Rejected);
}
