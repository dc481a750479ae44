#pragma once
// The entry editor: adds entries one after another ("新增") or changes the
// selected entry ("更改") of the journal window's account and month.

#include "platform/Dialogs.h"

#include "JournalRows.h"
#include "platform/Dataset.h"

class EditX;
class QComboBox;
class QLabel;
class QPushButton;

class EntryEditor : public RowEditor {
    Q_OBJECT
public:
    explicit EntryEditor(QWidget* parent = nullptr);

    QLabel* VoucherBox;         // 凭证编号, display only
    EditX* summaryEdit;         // 摘要, place 1
    EditX* debitEdit;           // 借方金额, place 2
    EditX* creditEdit;          // 贷方金额, place 3
    EditX* categoryEdit;        // 凭证分类 number, place 4
    QLabel* CategoryName;       // its name
    EditX* methodEdit;          // 结算方式 number, place 5
    QLabel* MethodName;         // its name
    EditX* remarkEdit;          // 备注, place 6
    QLabel* NatureLabel;        // 性质
    QComboBox* natureBox;       // 一般, 提备用金, 工资提现, 差旅费
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // Adds entries to `account` in the operation month: the next voucher
    // number, the account's balance and, for the basic account, 性质.
    void openNew(const QString& account, bool basicAccount);
    // Changes entry `rowId` of `account`, read from the books as stored now.
    void openChange(qint64 rowId, const QString& account);

    // The voucher number the editor shows, and the balance it counts from:
    // the account's balance when adding, the balance before the entry when
    // changing.
    int voucher() const;
    qint64 balanceCents() const { return m_balanceCents; }

    // "确定": checks and saves.
    void confirm();

protected:
    // Closing by any way (确定 of a change, a withdrawal, 取消, Esc) hides 性质.
    void closed() override;

private:
    void showNature(bool on);
    void clearFields();
    void addEntry(qint64 newBalanceCents);
    void changeEntry(qint64 newBalanceCents);
    void refuseNegative();
    JournalRow typedRow(qint64 newBalanceCents) const;
    void natureChosen();
    QString m_account;
    bool m_basicAccount = false;
    qint64 m_balanceCents = 0;
    // The changed row as the journal window showed it when the editor opened.
    std::optional<RowAsShown> m_rowAsShown;
};
