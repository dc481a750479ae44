#include "MonthClosingDialog.h"

#include "JournalRules.h"
#include "platform/Dataset.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"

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
    yearBox = list(QStringLiteral("年"), 24, 48, 10);
    monthBox = list(QStringLiteral("月"), 136, 160, 12);
    fillYears();
    for (int m = 1; m <= 12; ++m)
        monthBox->addItem(QString::number(m));

    closeButton = addButton(QStringLiteral("确定结帐"), {24, 53, 105, 33}, true);
    reopenButton = addButton(QStringLiteral("取消结帐"), {135, 53, 106, 33});
    // A failed update still closes the dialog, as the user asked for it to end.
    connect(closeButton, &QPushButton::clicked, this, Guard([this] { closeMonth(); }, [this] { FormDialog::done(Rejected); }));
    connect(reopenButton, &QPushButton::clicked, this, &MonthClosingDialog::reject);
}

// 2003 to 2030, stretched to ten years past the start and back to an earlier
// operation year, so that the operation year is always there to pick.
void MonthClosingDialog::fillYears()
{
    const int from = std::min(2003, int(St.Year ? St.Year : 2003));
    const int to = std::max({2030, St.StartDate.isValid() ? St.StartDate.year() + 10 : 2030, int(St.Year)});
    if (yearBox->count() == to - from + 1 && yearBox->itemText(0).toInt() == from)
        return;
    yearBox->clear();
    for (int y = from; y <= to; ++y)
        yearBox->addItem(QString::number(y));
}

void MonthClosingDialog::shown()
{
    fillYears();
    yearBox->setCurrentIndex(yearBox->findText(QString::number(St.Year)));
    monthBox->setCurrentIndex(St.Month - 1);
}

void MonthClosingDialog::markMonth(bool closed)
{
    MarkMonthClosed(yearBox->currentText().toInt(), monthBox->currentText().toInt(), closed);
}

void MonthClosingDialog::closeMonth()
{
    markMonth(true);
    Beep();
    MessageBox(QStringLiteral("结帐成功！"), windowTitle(), MB_ICONEXCLAMATION);
    accept();
}

void MonthClosingDialog::reopenMonth()
{
    markMonth(false);
    Beep();
    MessageBox(QStringLiteral("取消结帐成功！"), windowTitle(), MB_ICONEXCLAMATION);
    QDialog::reject();
}

void MonthClosingDialog::reject()
{
    Guarded([this] { reopenMonth(); }, [this] { FormDialog::done(Rejected); });
}

void MonthClosingDialog::closeEvent(QCloseEvent* event)
{
    // QDialog would turn the close into reject(), which here reopens the month.
    event->accept();
    FormDialog::done(Rejected);
}
