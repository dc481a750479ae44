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

    QComboBox* ComboBox1;  // 银行: the unit's accounts that are not cash
    EditX* EditX1;         // 凭证分类 number
    QLabel* NameBox1;      // its name
    EditX* EditX2;         // 结算方式 number
    QLabel* NameBox2;      // its name
    QPushButton* Button1;  // 确定
    QPushButton* Button2;  // 取消

    // Shows the dialog for the current cheque of the register (the current
    // row of SetZhiPiao) on register tab `tab`, the bank list filled afresh
    // and the fields empty; a cheque posted already is refused instead.
    int OpenFor(int tab);
    // "确定".
    void Button1Click();

private:
    void refusePosted();

    int m_tab = 0;
};
using TForm29 = PostingDialog;  // the form number it is known by
