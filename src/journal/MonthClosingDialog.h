#pragma once
// The month-closing dialog "结帐": closes or reopens one year and month for
// every unit and account.

#include "platform/Dialogs.h"

class QComboBox;
class QPushButton;

class MonthClosingDialog : public FormDialog {
    Q_OBJECT
public:
    explicit MonthClosingDialog(QWidget* parent = nullptr);

    QComboBox* yearBox;         // 年
    QComboBox* monthBox;        // 月
    QPushButton* closeButton;   // 确定结帐
    QPushButton* reopenButton;  // 取消结帐

    void closeMonth();
    void reopenMonth();

    // Esc works like a click on 取消结帐.
    void reject() override;

protected:
    void shown() override;
    // Closing by the title bar runs neither action.
    void closeEvent(QCloseEvent* event) override;

private:
    // Sets the closed flag of the chosen month's rows and reloads the journal window.
    void markMonth(bool closed);
    void fillYears();
};
