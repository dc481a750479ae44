#pragma once
// The item editor of the reconciliation statement: for each side the kind of
// item, picked from a fixed list, and its amount. Opened by 新增 it adds
// items one after another; opened by 更改 it changes the current item.

#include "platform/Dialogs.h"

class EditX;
class QComboBox;
class QLabel;
class QPushButton;

class TForm19 : public FormDialog {
    Q_OBJECT
public:
    explicit TForm19(QWidget* parent = nullptr);

    QLabel* NumberBox;     // the item's number
    QComboBox* ComboBox1;  // 企业项目
    QComboBox* ComboBox2;  // 银行项目
    EditX* EditX1;         // 企业金额
    EditX* EditX2;         // 银行金额
    QPushButton* BitBtn1;  // 确定
    QPushButton* BitBtn2;  // 取消

    // Adds items numbered from St.Counter on.
    int OpenForAdd();
    // Changes the current item of the statement.
    int OpenForChange();
    // "确定".
    void BitBtn1Click();

private:
    void clearSides();
    void recoverFromFailedSave();
};

extern TForm19* Form19;
