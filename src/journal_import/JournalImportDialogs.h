#pragma once
// The windows of 导入日记帐: the column dialog (which column each field of
// the journal is read from, with the file's first rows) and the preview
// (the plan month by month, every problem by line; 导入 only without a
// blocking problem, 返回 back to the columns), and the command that leads
// the cashier through them.

#include "JournalImport.h"
#include "platform/Dialogs.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

class JournalColumnDialog : public FormDialog {
    Q_OBJECT
public:
    explicit JournalColumnDialog(QWidget* parent = nullptr);

    QComboBox* fieldBoxes[kJournalFieldCount];  // per field: （不导入） or a column
    QSpinBox* yearBox;                          // the year when the file writes only 月 and 日
    QTableWidget* rowsView;                     // the title rows and the rows under them
    QPushButton* okButton;                      // 下一步
    QPushButton* cancelButton;                  // 取消

    // Shows the table with `mapping` preset; true, with the columns chosen in
    // *mapping, when the cashier confirms.
    bool choose(const StatementTable& table, JournalMapping* mapping);
    // 下一步: refused (with a beep and a message) without a date or an amount
    // column, or with a column given to two fields.
    void confirm();

private:
    JournalMapping m_mapping;
};

class JournalPreviewDialog : public FormDialog {
    Q_OBJECT
public:
    explicit JournalPreviewDialog(QWidget* parent = nullptr);

    QLabel* summaryBox;       // the plan in one paragraph
    QTableWidget* monthsView; // 月份 | 笔数 | 收入 | 支出 | 月末余额
    QListWidget* problemsView;
    QPushButton* importButton;  // 导入: enabled only without a blocking problem
    QPushButton* backButton;    // 返回: the column dialog again
    QPushButton* cancelButton;

    // What the cashier chose.
    enum Choice { Cancel, Import, Back };
    Choice show(const JournalPlan& plan, const QString& account);

private:
    Choice m_choice = Cancel;
};

// 导入日记帐 on the account's tab of the journal window: the file, its
// columns, the preview, the write. True when entries were written.
bool ImportJournal(QWidget* owner, const QString& account);
