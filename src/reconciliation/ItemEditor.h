#pragma once
// The item editor of the reconciliation statement: for each side the kind of
// item, picked from a fixed list, and its amount. Opened by 新增 it adds
// items one after another; opened by 更改 it changes the current item.

#include "platform/Dialogs.h"

class EditX;
class QComboBox;
class QLabel;
class QPushButton;

class ItemEditor : public RowEditor {
    Q_OBJECT
public:
    explicit ItemEditor(QWidget* parent = nullptr);

    QLabel* NumberBox;          // the item's number
    QComboBox* unitSideBox;     // 企业项目
    QComboBox* bankSideBox;     // 银行项目
    EditX* unitAmountEdit;      // 企业金额
    EditX* bankAmountEdit;      // 银行金额
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // Adds items to the statement of `account`, numbered from `number` on.
    int openNew(const QString& account, int number);
    // Changes item `rowId`, the current item of the statement.
    int openChange(qint64 rowId);
    // "确定".
    void confirm();

private:
    void clearSides();
    QString m_account;
};
