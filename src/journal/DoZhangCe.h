#pragma once
// The journal window: one tab per account of the current unit and, under the
// selected tab, that account's entries of the operation month in voucher order.

#include <QWidget>

class DbGrid;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTabBar;

class TForm10 : public QWidget {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);

    QWidget* TabFrame;      // the tab control's body, holding the buttons and the grid
    QTabBar* TabControl1;   // the accounts
    DbGrid* DBGrid1;        // the month view (ZhangCe)
    QLabel* CountBox;       // "总条数：" box
    QPushButton* Buttons[7];
    QMenu* PopupMenu1;      // accounts: 新增, 更改, 删除
    QAction* N1;
    QAction* N2;
    QAction* N3;

    // The selected tab's caption, or the empty text when there is no tab.
    QString SelectedTab() const;
    // The 分类 of the selected account ("现金", "银行", "基本户"), from ZhangCeC.
    QString SelectedClass() const;

    // The month reload.
    void TabControl1Change();
    // Column widths from 网格 for the 11 visible columns; the other 5 hidden.
    void GridLayout();
    // The 11 visible columns are read-only while the user browses.
    void SetGridReadOnly(bool readOnly);
    // The single handler of the seven buttons, told apart by caption.
    void Button1Click(const QString& caption);

    // Enables 更改 and 删除 only while there is a tab; run as the menu opens.
    void PopupMenu1Popup();
    // Account commands of the context menu.
    void N1Click();
    void N2Click();
    void N3Click();
    // Reloads ZhangCeC with the current unit's accounts, at its first row.
    static void LoadAccounts();

    // The designed client area; the MDI frame opens the window at this size.
    QSize sizeHint() const override { return {688, 446}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void FormCreate();
    void deleteEntry();
    bool m_shown = false;
    QFrame* m_page;
};

// The open journal window, or nullptr.
TForm10* JournalWindow();

// Designed widths of the 11 visible journal columns, used where 网格 has none.
extern const int kJournalColumnWidths[11];
