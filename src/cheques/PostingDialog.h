#pragma once
// The posting dialog: turns the register's current cheque into one entry of
// a bank journal of the current unit, a receipt from the tabs of received
// cheques and a payment from the others; once, while that entry exists.

#include "platform/Dialogs.h"

class EditX;
class QComboBox;
class QLabel;
class QPushButton;

class PostingDialog : public FormDialog {
    Q_OBJECT
public:
    explicit PostingDialog(QWidget* parent = nullptr);

    QComboBox* bankBox;         // 银行: the unit's accounts that are not cash
    EditX* categoryEdit;        // 凭证分类 number
    QLabel* categoryName;       // its name
    EditX* methodEdit;          // 结算方式 number
    QLabel* methodName;         // its name
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // Shows the dialog for the current cheque of the register (the current
    // row of SetZhiPiao) on register tab `tab`, the bank list filled afresh
    // and the fields empty; a cheque posted already is refused instead.
    int OpenFor(int tab);
    // "确定".
    void confirm();

private:
    void refusePosted();

    int m_tab = 0;
};
