#pragma once
// The operation date dialog "操作日期": moves the working date to another day,
// never past the day the program started.

#include <QDialog>

class QCalendarWidget;
class QPushButton;

class OperationDateDialog : public QDialog {
    Q_OBJECT
public:
    explicit OperationDateDialog(QWidget* parent = nullptr);

    QCalendarWidget* calendar;
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    void confirm();

protected:
    void showEvent(QShowEvent* event) override;
};
