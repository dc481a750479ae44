#pragma once
// 银行对帐: the month's bank statement against the account's journal. Above,
// the matched pairs side by side; below, what stayed unmatched on each side.
// The cashier matches automatically or by hand, takes a match apart, and
// makes the reconciliation statement's items from what stays unmatched; the
// two adjusted balances show "平衡" or their difference in red.

#include "StatementMatching.h"
#include "platform/Dialogs.h"

class QLabel;
class QPushButton;
class QTableWidget;

class StatementMatchingWindow : public FormDialog {
    Q_OBJECT
public:
    explicit StatementMatchingWindow(QWidget* parent = nullptr);

    QTableWidget* pairsView;       // 已对上: statement line | journal entry
    QTableWidget* statementView;   // the statement's unmatched lines
    QTableWidget* journalView;     // the journal's unmatched entries
    QLabel* balanceBox;            // the adjusted balances: 平衡, or the difference in red
    QPushButton* autoButton;       // 自动对帐
    QPushButton* matchButton;      // 对上
    QPushButton* unmatchButton;    // 取消对上
    QPushButton* generateButton;   // 生成调节表
    QPushButton* closeButton;      // 关闭

    // Shows the operation month of `account`; returns when closed. True when
    // the reconciliation items were made anew.
    bool OpenFor(const QString& account);
    // Reads the month again and fills the lists.
    void reload();

    void autoMatch();
    void matchSelected();
    void unmatchSelected();
    void generate();

    const MonthMatching& month() const { return m_month; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    int selectedRow(QTableWidget* view) const;
    // A match or its undoing that another cashier's change came before: told, and the month read again.
    void refuseChangedMeanwhile();
    QString m_account;
    MonthMatching m_month;
    QVector<int> m_pairLines;          // per row of pairsView: index in the statement
    QVector<int> m_unmatchedLines;     // per row of statementView
    QVector<int> m_unmatchedEntries;   // per row of journalView
    bool m_generated = false;
    bool m_open = false;  // shown (by OpenFor): it follows what is written
};
