#pragma once
// 资金日报表: the dialog that asks for the day, or the span of days, of the
// current unit's daily funds report; then the report's preview (print,
// 保存为PDF) or the report in a window of its own.

#include "platform/Dialogs.h"

#include <QDate>

class QDateEdit;
class QPushButton;
class DailyFundsReport;

class DailyFundsDialog : public FormDialog {
    Q_OBJECT
public:
    explicit DailyFundsDialog(QWidget* parent = nullptr);

    QDateEdit* fromEdit;         // 起始日期
    QDateEdit* toEdit;           // 终止日期
    QPushButton* previewButton;  // 预览: the printout, from which it is printed or saved as PDF
    QPushButton* windowButton;   // 窗口: the report in a window
    QPushButton* cancelButton;   // 取消
    DailyFundsReport* printout;

    // Opens the dialog modally on the operation date (one day). True when the
    // person asked for the window; from() and to() then hold the span.
    bool Open();
    QDate from() const;
    QDate to() const;

    // 预览 and 窗口.
    void preview();
    void showInWindow();

private:
    // Refuses a span whose end comes before its start; true when refused.
    bool refuseReversed();
    bool m_windowWanted = false;
};
