#pragma once
// The insertion dialog "插入": puts a forgotten entry into the operation month
// under a chosen voucher number; the entries from that number on move up by one.

#include "platform/Dialogs.h"

class EditX;
class QDateEdit;
class QLabel;
class QPushButton;

class InsertionDialog : public RowEditor {
    Q_OBJECT
public:
    explicit InsertionDialog(QWidget* parent = nullptr);

    EditX* voucherEdit;   // 凭证编号, place 1
    EditX* summaryEdit;   // 摘要, place 2
    EditX* debitEdit;     // 借方金额, place 3
    EditX* creditEdit;    // 贷方金额, place 4
    EditX* categoryEdit;  // 凭证分类 number, place 5
    QLabel* CategoryName;
    EditX* methodEdit;           // 结算方式 number, place 6
    QLabel* MethodName;
    EditX* remarkEdit;          // 备注, place 7
    QDateEdit* dateEdit;        // 日期
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // Empties the seven input fields, sets the date picker to the operation
    // date and shows the dialog modally, to insert an entry into `account`.
    // The inserted entry is told with saved(rowId).
    void openInsert(const QString& account);
    // "确定": checks and inserts.
    void confirm();

private:
    // Beeps, shows the refusal and sends the user back to the voucher number.
    void refuse(const QString& text, int flags);
    // Writes the entry; false when the database refused it (nothing is then written).
    bool insert(int voucher, const QDate& date, qint64 finalBalanceCents);
    QString m_account;
};
