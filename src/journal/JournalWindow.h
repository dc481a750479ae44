#pragma once
// The journal window: one tab per account of the current unit and, under the
// selected tab, that account's entries of the operation month in voucher order
// with the balance after each (余额, after 贷方).

#include "core/ListWindow.h"

#include <functional>

class QFrame;
class QTabBar;
class AccountEditor;
class EntryEditor;
class InsertionDialog;

class JournalWindow : public ListWindow {
    Q_OBJECT
public:
    explicit JournalWindow(QWidget* parent = nullptr);

    QWidget* TabFrame;     // the tab control's body, holding the buttons and the grid
    QTabBar* accountTabs;  // the accounts
    DbGrid* monthGrid;     // the month view (ZhangCe)
    QLabel* CountBox;      // "总条数：" box
    QPushButton* Buttons[7];
    QPushButton* importButton;  // 导入日记帐: a journal kept in a spreadsheet, through OpenCommand
    QPushButton* exportButton;  // 导出Excel: the month shown as a spreadsheet
    QLabel* firstAccountHint;   // over the grid while the unit has no account: how to add the first
    QAction* addAccountAction;     // context menu of the accounts: 新增
    QAction* changeAccountAction;  // 更改
    QAction* deleteAccountAction;  // 删除

    // The selected tab's caption, or the empty text when there is no tab.
    QString SelectedTab() const;
    // The 分类 of the selected account ("现金", "银行", "基本户"), from ZhangCeC.
    QString SelectedClass() const;

    // 导出Excel: the month shown, with its 余额, as an Excel workbook or CSV file.
    bool exportMonth();
    // The month reload.
    void accountChosen();
    // The hint of how to add the first account shows while there is no tab.
    void showFirstAccountHint();
    // The recovery after a failed command: the accounts and the month as the books hold them.
    void Reload() override;
    // F5: the month again as the books hold it now, on the same row.
    void refreshMonth();
    // Column widths from 网格 for the 12 visible columns; the other 5 fields are no part of the grid.
    void GridLayout() { ApplyColumnWidths(); }
    // The 12 visible columns are read-only while the user browses; 余额,
    // which the program computes, always.
    void SetGridReadOnly(bool readOnly);
    // The seven buttons: refused without an account or in a closed month;
    // then 新增, 更改, 删除, or command().
    void buttonClicked(ListCommand command) override;

    EntryEditor* entryEditor() const { return m_entryEditor; }
    InsertionDialog* insertion() const { return m_insertion; }
    AccountEditor* accountEditor() const { return m_accountEditor; }

    // Enables 更改 and 删除 only while there is a tab; run as the menu opens.
    void PopupMenu1Popup();
    // Account commands of the context menu.
    void addAccount();
    void changeAccount();
    void deleteAccount();
    // Reloads ZhangCeC with the current unit's accounts, at its first row.
    static void LoadAccounts();
    // One tab per account of the current unit, the first selected (at
    // creation, and after a sign-in to another unit); then the month reload.
    void LoadTabs();

    // Opens what BookPrint (帐本打印), Search (查找), Statement (调节表) and
    // ImportJournal (导入日记帐) name for the selected account; the program
    // sets it where it puts its modules together.
    static inline std::function<void(ListCommand command, const QString& account)> OpenCommand;

protected:
    void MenuPopup() override { PopupMenu1Popup(); }
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void addRow() override;
    void changeRow() override;
    void deleteRow() override;
    // 插入, and 帐本打印, 查找 and 调节表 through OpenCommand.
    void command(ListCommand command) override;
    // An entry written or refused: the month again, on that entry.
    void rowSaved(qint64 rowId) override;
    void rowRefused(qint64 rowId) override;
    void followWrite(const BooksWritten& notice) override;
    int tabOf(const QString& account) const;  // -1 when no tab names it

private:
    // Whether the saved row is a new entry of the month shown, after its last.
    bool followsLast(qint64 rowId) const;
    // Opens an entry dialog; while it is open the grid is writable.
    void editWith(const std::function<void()>& open);
    // The account editor saved: the tabs follow the new or renamed account.
    void accountSaved();
    bool m_shown = false;
    bool m_editing = false;
    // A write of this window's own (an editor open, a deletion) is under
    // way: the window follows it itself, by the row written, so the
    // announcement of it reloads nothing.
    bool m_ownWrite = false;
    QFrame* m_page;
    AccountEditor* m_accountEditor;
    EntryEditor* m_entryEditor;
    InsertionDialog* m_insertion;
};

// Designed widths of the 12 visible journal columns, used where 网格 has none.
extern const QVector<int> kJournalColumnWidths;

// The hint the journal window shows while the unit has no account.
QString FirstAccountHint();
