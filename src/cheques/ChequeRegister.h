#pragma once
// The cheque register: the cheques of every unit, one status per tab, and
// the commands on them: 新增, 更改, 删除, 打印支票, 查找, 入帐 and the two
// moves to the other statuses of the tab's group.

#include "core/ListWindow.h"

class QFrame;
class QTabBar;
class ChequeEditor;
class ChequePrintDialog;
class ChequeSearchDialog;
class PostingDialog;

class ChequeRegister : public ListWindow {
    Q_OBJECT
public:
    explicit ChequeRegister(QWidget* parent = nullptr);

protected:
    // On the cheque just saved, once the write has reloaded the tab.
    void rowSaved(qint64 rowId) override;

public:

    QWidget* TabFrame;             // the tab control: the strip and the page below it
    QTabBar* statusTabs;           // the six statuses
    DbGrid* chequeGrid;            // the tab's cheques (SetZhiPiao)
    QLabel* CountBox;              // "总条数：" box
    QPushButton* addButton;        // 新增
    QPushButton* changeButton;     // 更改
    QPushButton* deleteButton;     // 删除
    QPushButton* printButton;      // 打印支票, on the bank's form
    QPushButton* moveLeftButton;   // left move ("过渡…", by tab)
    QPushButton* moveRightButton;  // right move
    QPushButton* searchButton;     // 查找
    QPushButton* postButton;       // 入帐, on the tabs that post

    // The caption of the selected tab: the status it shows.
    QString SelectedTab() const;

    // Loads the selected tab and sets its move buttons and 入帐.
    void statusChosen();
    // The recovery after a failed command, and the refresh from outside: the tab again.
    void Reload() override;
    // The nine visible columns are never edited in the grid.
    void SetGridReadOnly();
    // 打印支票, 查找 and 入帐; 新增, 更改 and 删除 are the list window's.
    void command(ListCommand command) override;
    // The one handler of the two move buttons, told apart by their caption.
    void moveCheque(const QString& caption);

    ChequeEditor* editor() const { return m_editor; }
    ChequeSearchDialog* search() const { return m_search; }
    PostingDialog* posting() const { return m_posting; }
    ChequePrintDialog* printing() const { return m_print; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void addRow() override;
    void changeRow() override;
    void deleteRow() override;

private:
    void postCheque();
    void printCheque();
    ChequeEditor* m_editor;
    ChequeSearchDialog* m_search;
    PostingDialog* m_posting;
    ChequePrintDialog* m_print;
    void layOut();
    QFrame* m_page;
    int m_stripLeft = 0;  // where the commands of the tab strip begin
};
