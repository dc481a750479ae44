#pragma once
// The search and print dialog "查找" / "帐本打印" of the journal window: the
// criteria or the span, then the search report or the journal book.

#include "JournalSearch.h"
#include "core/ListWindow.h"
#include "platform/Dialogs.h"

#include <QDate>
#include <QString>

class EditX;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class SearchReport;
class JournalBookReport;

class JournalSearchDialog : public FormDialog {
    Q_OBJECT
public:
    explicit JournalSearchDialog(QWidget* parent = nullptr);

    QGroupBox* criteriaGroup;       // the criteria
    QCheckBox* categoryCheck;       // 凭证分类
    QCheckBox* methodCheck;         // 结算方式
    QCheckBox* voucherCheck;        // 凭证编号
    QCheckBox* debitCheck;          // 借方
    QCheckBox* creditCheck;         // 贷方
    QComboBox* categoryBox;         // category names (SetFenLei.分类名称)
    QComboBox* methodBox;           // settlement method names (SetJieShuan.结算名称)
    EditX* voucherEdit;             // 凭证编号, whole number
    EditX* debitEdit;               // 借方, money
    EditX* creditEdit;              // 贷方, money
    QCalendarWidget* fromCalendar;  // start day
    QLabel* toLabel;                // 至
    QCalendarWidget* toCalendar;    // end day
    QPushButton* okButton;          // 确定
    QPushButton* cancelButton;      // 取消

    // Opens the dialog modally, captioned with the command: Search (查找)
    // searches the current unit's journal, BookPrint (帐本打印) prints the
    // journal book of `account`.
    int Open(ListCommand command, const QString& account);
    // What is done every time the dialog shows.
    void FormShow();
    // The switches: each enables or disables its input.
    void categorySwitched();
    void methodSwitched();
    void voucherSwitched();
    void debitSwitched();
    void creditSwitched();
    // 确定: the search or the journal book.
    void confirm();

    // The criteria as the dialog holds them.
    SearchCriteria Criteria() const;

private:
    void search(const QDate& from, const QDate& to);
    void printBook(const QDate& from, const QDate& to);
    void refuse(const QString& text);
    bool m_searching = true;
    QString m_account;
    SearchReport* m_searchReport;
    JournalBookReport* m_bookReport;
};
