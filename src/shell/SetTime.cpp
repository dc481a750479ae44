#include "SetTime.h"

#include "Main.h"
#include "core/Announcements.h"
#include "core/Global.h"
#include "platform/Desktop.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>


OperationDateDialog::OperationDateDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form21"));
    setWindowTitle(QStringLiteral("操作日期"));
    setFixedSize(330, 263);

    // The calendar fills the space above the buttons.
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setGeometry(32, 24, 266, 166);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    MonthCalendar1->setAccessibleName(QStringLiteral("操作日期"));

    QFont f(QStringLiteral("新宋体"));
    f.setPointSize(11);
    f.setBold(true);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setGeometry(72, 200, 73, 33);
    Button1->setFont(f);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setGeometry(184, 200, 73, 33);
    Button2->setFont(f);
    connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }, [this] { accept(); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void OperationDateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
    MonthCalendar1->setSelectedDate(St.OperationDate);
    MonthCalendar1->setFocus();
}

void OperationDateDialog::Button1Click()
{
    const QDate day = MonthCalendar1->selectedDate();
    if (day > St.StartDate) {
        Beep();
        MessageBox(QStringLiteral("不能超前作业！"), windowTitle(), MB_ICONEXCLAMATION);
    } else {
        SetOperationDate(day);
        if (Form1)
            Form1->setPanelText(0, QStringLiteral("操作日期:") + day.toString(QStringLiteral("yyyy-MM-dd")));
        Announce().operationDateChanged();
    }
    accept();
}
