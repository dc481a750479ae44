#pragma once
// The bank balance reconciliation statement of one bank account of the
// current unit for the operation month: its items, book side and bank side,
// with 新增, 更改, 删除 and 打印. Opened modally by the journal window.

#include "core/ListWindow.h"
#include "platform/Dialogs.h"

#include <functional>

class DbGrid;
class DialogList;
class QLabel;
class QPushButton;
class ItemEditor;
class StatementReport;

class ReconciliationStatement : public FormDialog {
    Q_OBJECT
public:
    explicit ReconciliationStatement(QWidget* parent = nullptr);

    DialogList* List;         // the grid, count box and buttons
    DbGrid* itemGrid;         // the items (ZhangCeTiaoJieBiao)
    QLabel* CountBox;         // "总条数：" box
    QPushButton* Buttons[4];  // 新增, 更改, 删除, 打印
    QPushButton* importButton;  // 导入对帐单
    QPushButton* matchButton;   // 银行对帐
    QLabel* balanceBox;         // the two adjusted balances: 平衡, or their difference in red

    // The bank statement commands (ImportStatement, MatchStatement) for an account,
    // which the shell hands in (the bank statements are a module above this
    // one); true when they changed the month's items. Without it the two
    // buttons stay hidden.
    static std::function<bool(QWidget* owner, ListCommand command, const QString& account)> BankStatementCommand;

    // Shows the statement of `account` for the operation month, captioned
    // with the account's name and "余额调节表".
    int OpenFor(const QString& account);
    // Loads the statement's items in number order.
    void FormShow();
    // The one handler of the buttons.
    void buttonClicked(ListCommand command);
    // 导入对帐单 or 银行对帐, through BankStatementCommand; the items are read again after.
    void bankStatementCommand(ListCommand command);
    // Shows the sums of the items' two sides.
    void showBalances();

    ItemEditor* editor() const { return m_editor; }
    QString account() const { return m_account; }

protected:
    void closed() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ItemEditor* m_editor;
    StatementReport* m_printout;
    QString m_account;
};
