#include "DoJieZhang.h"

#include "JournalRules.h"
#include "core/Announcements.h"
#include "platform/Dataset.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"
#include "core/Global.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>


MonthClosingDialog::MonthClosingDialog(QWidget* parent) : FormDialog(parent, QStringLiteral("Form17"), QStringLiteral("结帐"), {267, 108})
{
    auto list = [this](const QString& caption, int captionX, int x, int visible) {
        auto* box = new QComboBox(this);
        box->setGeometry(x, 16, 81, 24);
        box->setMaxVisibleItems(visible);
        // A list that drops below the box; the style's own pop-up ignores the item count.
        box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        addCaption(caption, captionX, box);
        return box;
    };
    ComboBox1 = list(QStringLiteral("年"), 24, 48, 10);
    ComboBox2 = list(QStringLiteral("月"), 136, 160, 12);
    fillYears();
    for (int m = 1; m <= 12; ++m)
        ComboBox2->addItem(QString::number(m));

    Button1 = addButton(QStringLiteral("确定结帐"), {24, 53, 105, 33}, true);
    Button2 = addButton(QStringLiteral("取消结帐"), {135, 53, 106, 33});
    // A failed update still closes the dialog, as the user asked for it to end.
    connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }, [this] { FormDialog::done(Rejected); }));
    connect(Button2, &QPushButton::clicked, this, &MonthClosingDialog::reject);
}

// 2003 to 2030, stretched to ten years past the start and back to an earlier
// operation year, so that the operation year is always there to pick.
void MonthClosingDialog::fillYears()
{
    const int from = std::min(2003, int(St.Year ? St.Year : 2003));
    const int to = std::max({2030, St.StartDate.isValid() ? St.StartDate.year() + 10 : 2030, int(St.Year)});
    if (ComboBox1->count() == to - from + 1 && ComboBox1->itemText(0).toInt() == from)
        return;
    ComboBox1->clear();
    for (int y = from; y <= to; ++y)
        ComboBox1->addItem(QString::number(y));
}

void MonthClosingDialog::shown()
{
    fillYears();
    ComboBox1->setCurrentIndex(ComboBox1->findText(QString::number(St.Year)));
    ComboBox2->setCurrentIndex(St.Month - 1);
}

void MonthClosingDialog::markMonth(bool closed)
{
    MarkMonthClosed(ComboBox1->currentText().toInt(), ComboBox2->currentText().toInt(), closed);
    Announce().monthClosingMarked();
}

void MonthClosingDialog::Button1Click()
{
    markMonth(true);
    Beep();
    MessageBox(QStringLiteral("结帐成功！"), windowTitle(), MB_ICONEXCLAMATION);
    accept();
}

void MonthClosingDialog::Button2Click()
{
    markMonth(false);
    Beep();
    MessageBox(QStringLiteral("取消结帐成功！"), windowTitle(), MB_ICONEXCLAMATION);
    QDialog::reject();
}

void MonthClosingDialog::reject()
{
    Guarded([this] { Button2Click(); }, [this] { FormDialog::done(Rejected); });
}

void MonthClosingDialog::closeEvent(QCloseEvent* event)
{
    // QDialog would turn the close into reject(), which here reopens the month.
    event->accept();
    FormDialog::done(Rejected);
}
