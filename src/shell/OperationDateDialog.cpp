#include "OperationDateDialog.h"

#include "MainWindow.h"
#include "core/Announcements.h"
#include "core/ProgramState.h"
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
    calendar = new QCalendarWidget(this);
    calendar->setGeometry(32, 24, 266, 166);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setAccessibleName(QStringLiteral("操作日期"));

    QFont f(QStringLiteral("新宋体"));
    f.setPointSize(11);
    f.setBold(true);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setGeometry(72, 200, 73, 33);
    okButton->setFont(f);
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setGeometry(184, 200, 73, 33);
    cancelButton->setFont(f);
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }, [this] { accept(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void OperationDateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
    calendar->setSelectedDate(St.OperationDate);
    calendar->setFocus();
}

void OperationDateDialog::confirm()
{
    const QDate day = calendar->selectedDate();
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
