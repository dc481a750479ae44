#include "DailyFundsDialog.h"

#include "DailyFunds.h"
#include "DailyFundsReport.h"
#include "core/ProgramState.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QDateEdit>
#include <QLocale>
#include <QPushButton>

DailyFundsDialog::DailyFundsDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("DailyFundsDialog"), QStringLiteral("资金日报表"), {353, 145}),
      printout(new DailyFundsReport(this))
{
    auto dateField = [this](int y, const QString& caption) {
        auto* edit = new QDateEdit(this);
        edit->setGeometry(120, y, 201, 24);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        addCaption(caption, 32, edit);
        return edit;
    };
    fromEdit = dateField(20, QStringLiteral("起始日期"));
    toEdit = dateField(56, QStringLiteral("终止日期"));
    setFirstField(fromEdit);
    previewButton = addButton(QStringLiteral("预览"), {32, 96, 81, 33}, true);
    windowButton = addButton(QStringLiteral("窗口"), {136, 96, 81, 33});
    cancelButton = addButton(QStringLiteral("取消"), {240, 96, 81, 33});
    connect(previewButton, &QPushButton::clicked, this, Guard([this] { preview(); }));
    connect(windowButton, &QPushButton::clicked, this, Guard([this] { showInWindow(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A later start moves the end along, so that one day stays one change.
    connect(fromEdit, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        if (toEdit->date() < day)
            toEdit->setDate(day);
    });
}

bool DailyFundsDialog::Open()
{
    m_windowWanted = false;
    fromEdit->setDate(St.OperationDate);
    toEdit->setDate(St.OperationDate);
    FormDialog::Open();
    return m_windowWanted;
}

QDate DailyFundsDialog::from() const { return fromEdit->date(); }
QDate DailyFundsDialog::to() const { return toEdit->date(); }

bool DailyFundsDialog::refuseReversed()
{
    if (to() >= from())
        return false;
    Beep();
    MessageBox(QStringLiteral("日期颠倒，请重输！"), windowTitle(), MB_ICONEXCLAMATION);
    focusFirstField();
    return true;
}

void DailyFundsDialog::preview()
{
    if (refuseReversed())
        return;
    const DailyFundsLines lines(DailyFundsOf(St.UnitName, from(), to()));
    printout->Show(lines, {St.UnitName, from(), to(), St.Operator, St.OperationDate});
}

void DailyFundsDialog::showInWindow()
{
    if (refuseReversed())
        return;
    m_windowWanted = true;
    accept();
}
