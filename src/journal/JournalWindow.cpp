#include "JournalWindow.h"

#include "Accounts.h"
#include "AccountEditor.h"
#include "InsertionDialog.h"
#include "EntryEditor.h"
#include "JournalRules.h"
#include "JournalSheet.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/ReusedStatement.h"
#include "platform/SheetExport.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>

const QVector<int> kJournalColumnWidths = {36, 36, 64, 220, 96, 96, 96, 36, 90, 90, 64, 150};

QString FirstAccountHint()
{
    return QStringLiteral("还没有科目。请在这里按鼠标右键，选“新增”，新增第一个科目（如“工行”、“现金”）。");
}

namespace {
// The month view's 余额, after 贷方: the balance after each entry.
const int kBalanceColumn = 6;

// The balance after each entry of the month, in the view's order (voucher
// number, then rowid, as the month totals count): the balance before the
// month plus the receipts less the payments up to the entry, in whole cents,
// shown with two decimals.
Dataset::FieldComputer runningBalance(qint64 openingCents)
{
    return [openingCents](const QStringList& fields, const QVector<QVariantList>& rows, int from) {
        const int debit = int(fields.indexOf(QStringLiteral("借方")));
        const int credit = int(fields.indexOf(QStringLiteral("贷方")));
        const int balance = int(fields.indexOf(QStringLiteral("余额")));
        QVariantList balances;
        balances.reserve(rows.size() - from);
        qint64 cents = from > 0 ? ToCents(rows[from - 1].value(balance)) : openingCents;
        for (int r = from; r < rows.size(); ++r) {
            cents += ToCents(rows[r].value(debit)) - ToCents(rows[r].value(credit));
            balances << FormatCents(QStringLiteral("0.00"), cents);
        }
        return balances;
    };
}

const ListCommand kCommands[7] = {ListCommand::Add,    ListCommand::Change,    ListCommand::Delete,   ListCommand::Insert,
                                  ListCommand::BookPrint, ListCommand::Search, ListCommand::Statement};
const int kButtonX[7] = {8, 64, 120, 176, 232, 320, 376};
const int kButtonW[7] = {49, 49, 49, 49, 81, 49, 57};
const int kTabBarHeight = 26;
}  // namespace

JournalWindow::JournalWindow(QWidget* parent)
    : ListWindow(QStringLiteral("form10"), QStringLiteral("日记帐"), {776, 446}, parent),
      m_accountEditor(new AccountEditor(this)), m_entryEditor(new EntryEditor(this)), m_insertion(new InsertionDialog(this))
{
    follow(m_entryEditor);
    follow(m_insertion);
    connect(m_accountEditor, &RowEditor::saved, this, Guard([this] { accountSaved(); }));
    connect(m_accountEditor, &RowEditor::saveFailed, this, Guard([] { LoadAccounts(); }));
    // The tab control: tabs along its top edge, a framed page below them;
    // buttons and grid stand on it at their places from its top-left corner.
    TabFrame = new QWidget(this);
    TabFrame->setObjectName(QStringLiteral("TabFrame"));
    TabFrame->setGeometry(16, 16, 657, 417);
    m_page = new QFrame(TabFrame);
    m_page->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    accountTabs = new QTabBar(TabFrame);
    accountTabs->setObjectName(QStringLiteral("TabControl1"));
    accountTabs->setFont(SongFont(16, true));
    accountTabs->setExpanding(false);
    accountTabs->setDrawBase(false);

    for (int i = 0; i < 7; ++i) {
        Buttons[i] = makeButton(TabFrame, kCommands[i], {kButtonX[i], 32, kButtonW[i], 25});
        Buttons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    }
    // 导入日记帐 and 导出Excel after them; the count box moves right to make room for them.
    importButton = makeButton(TabFrame, ListCommand::ImportJournal, {440, 32, 81, 25});
    importButton->setObjectName(QStringLiteral("importButton"));
    exportButton = makeButton(TabFrame, ListCommand::Export, {528, 32, 69, 25});
    exportButton->setObjectName(QStringLiteral("exportButton"));
    CountBox = makeCountBox(TabFrame, {604, 34}, {660, 32, 64, 25});

    monthGrid = makeGrid(TabFrame, DataModule1->ZhangCe, QStringLiteral("日记帐"), kJournalColumnWidths);
    monthGrid->setGeometry(8, 64, 641, 345);
    monthGrid->setColumnAlignment(kBalanceColumn, Qt::AlignRight);
    // Books without accounts tell over the empty grid how the first is added.
    firstAccountHint = new QLabel(FirstAccountHint(), TabFrame);
    firstAccountHint->setObjectName(QStringLiteral("firstAccountHint"));
    firstAccountHint->setFont(SongFont(16, true));
    firstAccountHint->setAlignment(Qt::AlignCenter);
    firstAccountHint->setWordWrap(true);
    firstAccountHint->hide();

    addAccountAction = addMenuCommand(ListCommand::Add, [this] { addAccount(); });
    changeAccountAction = addMenuCommand(ListCommand::Change, [this] { changeAccount(); });
    deleteAccountAction = addMenuCommand(ListCommand::Delete, [this] { deleteAccount(); });

    connect(accountTabs, &QTabBar::currentChanged, this, Guard([this] { accountChosen(); }));
    // 刷新: what other cashiers wrote meanwhile, the cursor staying on its row.
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this, this, Guard([this] { refreshMonth(); }),
                                  Qt::WidgetWithChildrenShortcut);
    refresh->setObjectName(QStringLiteral("refreshShortcut"));
    // The unit's accounts when the unit is another; the month when the
    // operator, the date or another module's write changes what it shows.
    auto follow = [this](auto reload) {
        return Guard([this, reload] {
            if (!isClosing())
                (this->*reload)();
        });
    };
    connect(&Announce(), &Announcements::unitSwitched, this, follow(&JournalWindow::LoadTabs));
    connect(&Announce(), &Announcements::operatorSwitched, this, follow(&JournalWindow::accountChosen));
    connect(&Announce(), &Announcements::operationDateChanged, this, follow(&JournalWindow::accountChosen));
    LoadTabs();
}

void JournalWindow::LoadTabs()
{
    LoadAccounts();
    Dataset& accounts = *DataModule1->ZhangCeC;
    {
        const QSignalBlocker quiet(accountTabs);
        while (accountTabs->count() > 0)
            accountTabs->removeTab(0);
        for (int i = 0; i < accounts.recordCount(); ++i)
            accountTabs->addTab(accounts.valueAt(i, 1).toString());
        accountTabs->setCurrentIndex(accountTabs->count() > 0 ? 0 : -1);
    }
    showFirstAccountHint();
    if (m_shown)
        accountChosen();
}

// The unit's accounts when another module added, renamed or deleted one (a
// renamed account keeps its tab); the month, on its last row, when its
// journal was written.
void JournalWindow::followWrite(const BooksWritten& notice)
{
    if (!notice.concerns(St.UnitName))
        return;
    if (notice.wrote(QStringLiteral("日记帐菜单"))) {
        if (notice.accounts.size() == 2 && SelectedTab() == notice.accounts.first()) {
            const QSignalBlocker quiet(accountTabs);
            accountTabs->setTabText(accountTabs->currentIndex(), notice.accounts.last());
        }
        Reload();
    } else if (notice.wrote(QStringLiteral("日记帐"))) {
        // The window's own editor or deletion shows its row itself.
        if (m_ownWrite)
            return;
        accountChosen();
    } else {
        return;
    }
    DataModule1->ZhangCe->last();
}

void JournalWindow::LoadAccounts()
{
    Dataset& accounts = *DataModule1->ZhangCeC;
    accounts.setSql(QStringLiteral("select * from 日记帐菜单 where 单位名称 = :unit"));
    accounts.setParam(QStringLiteral("unit"), St.UnitName);
    accounts.open();
    accounts.first();
}

QString JournalWindow::SelectedTab() const
{
    const int i = accountTabs->currentIndex();
    // An empty, not a null, text: it is compared with 科目名称 in SQL.
    return i < 0 ? QStringLiteral("") : accountTabs->tabText(i);
}

QString JournalWindow::SelectedClass() const
{
    return DataModule1->ZhangCeC
        ->lookup({QStringLiteral("单位名称"), QStringLiteral("科目名称")}, {St.UnitName, SelectedTab()},
                 QStringLiteral("分类"))
        .toString();
}

void JournalWindow::accountChosen()
{
    Dataset& journal = *DataModule1->ZhangCe;
    const qint64 opening = BalanceBeforeMonthCents(St.UnitName, SelectedTab(), St.Year, St.Month);
    journal.setSql(QStringLiteral("select * from 日记帐 where 单位名称 = :unit and 科目名称 = :account"
                                  " and 年 = :year and 月 = :month order by 凭证编号 nulls first, rowid"));
    journal.setParam(QStringLiteral("unit"), St.UnitName);
    journal.setParam(QStringLiteral("account"), SelectedTab());
    journal.setParam(QStringLiteral("year"), St.Year);
    journal.setParam(QStringLiteral("month"), St.Month);
    journal.setComputedField(QStringLiteral("余额"), kBalanceColumn, runningBalance(opening));
    journal.open();
    ShowCount();
    SetGridReadOnly(true);
    GridLayout();
    showFirstAccountHint();
}

void JournalWindow::showFirstAccountHint()
{
    firstAccountHint->setVisible(accountTabs->count() == 0);
    firstAccountHint->raise();
}

void JournalWindow::refreshMonth()
{
    const Dataset& journal = *DataModule1->ZhangCe;
    if (journal.active() && journal.recordCount() > 0)
        ReloadAt(journal.bookmark());
    else
        Reload();
}

void JournalWindow::Reload()
{
    LoadAccounts();
    // Accounts another cashier added, renamed or deleted meanwhile: the tabs
    // follow, on the same account while it is still there.
    const Dataset& accounts = *DataModule1->ZhangCeC;
    QStringList names, shown;
    for (int i = 0; i < accounts.recordCount(); ++i)
        names << accounts.valueAt(i, 1).toString();
    for (int i = 0; i < accountTabs->count(); ++i)
        shown << accountTabs->tabText(i);
    if (names != shown) {
        const QString current = SelectedTab();
        const QSignalBlocker quiet(accountTabs);
        while (accountTabs->count() > 0)
            accountTabs->removeTab(0);
        for (const QString& name : std::as_const(names))
            accountTabs->addTab(name);
        accountTabs->setCurrentIndex(names.isEmpty() ? -1 : std::max(0, int(names.indexOf(current))));
    }
    accountChosen();
}

void JournalWindow::SetGridReadOnly(bool readOnly)
{
    for (int c = 0; c < kJournalColumnWidths.size(); ++c)
        monthGrid->setColumnReadOnly(c, readOnly || c == kBalanceColumn);
}

void JournalWindow::buttonClicked(ListCommand command)
{
    Dataset& journal = *DataModule1->ZhangCe;
    if (accountTabs->count() == 0) {
        Beep();
        MessageBox(QStringLiteral("没不科目不能操作！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    // Exporting reads only: a closed month exports as well.
    if (command == ListCommand::Export) {
        exportMonth();
        return;
    }
    // The import checks the months it writes itself, whichever month is shown.
    if (command == ListCommand::ImportJournal) {
        if (OpenCommand)
            OpenCommand(command, SelectedTab());
        return;
    }
    if (!journal.isEmpty() && journal.value(QStringLiteral("结帐")).toBool()) {
        Beep();
        MessageBox(QStringLiteral("本月已结帐不能操作！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    ListWindow::buttonClicked(command);
}

bool JournalWindow::exportMonth()
{
    const QString title = SelectedClass() == QStringLiteral("现金") ? QStringLiteral("现金日记帐")
                                                                    : QStringLiteral("银行日记帐");
    JournalMonthSheet sheet(*monthGrid, title, SelectedTab(), St.Year, St.Month);
    return ExportSheet(sheet, this);
}

void JournalWindow::editWith(const std::function<void()>& open)
{
    struct Editing {
        JournalWindow* journal;
        explicit Editing(JournalWindow* j) : journal(j)
        {
            journal->m_editing = journal->m_ownWrite = true;
            journal->SetGridReadOnly(false);
        }
        ~Editing()
        {
            journal->m_editing = journal->m_ownWrite = false;
            journal->SetGridReadOnly(true);
        }
    } editing(this);
    open();
}

void JournalWindow::addRow()
{
    editWith([this] { m_entryEditor->openNew(SelectedTab(), SelectedClass() == QStringLiteral("基本户")); });
}

void JournalWindow::changeRow()
{
    if (rows()->isEmpty()) {
        Beep();
        MessageBox(QStringLiteral("没有资料可以更改！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    editWith([this] { m_entryEditor->openChange(rows()->bookmark().rowid, SelectedTab()); });
}

void JournalWindow::command(ListCommand command)
{
    switch (command) {
    case ListCommand::Insert:
        editWith([this] { m_insertion->openInsert(SelectedTab()); });
        break;
    // Search, the book and the statement are modules of their own, opened
    // by whoever put the program together.
    case ListCommand::BookPrint:
    case ListCommand::Search:
    case ListCommand::Statement:
        if (OpenCommand)
            OpenCommand(command, SelectedTab());
        break;
    default:
        break;
    }
}

void JournalWindow::rowSaved(qint64 rowId)
{
    Dataset& journal = *DataModule1->ZhangCe;
    if (!(followsLast(rowId) && journal.appendStored(rowId)))
        accountChosen();
    journal.gotoBookmark({rowId, 0});
    SetGridReadOnly(!m_editing);
}

bool JournalWindow::followsLast(qint64 rowId) const
{
    // A new entry of the month shown, numbered after its last: the month's
    // rows as they are, and the new one under them, are what a reload would
    // read, at the cost of one row in a month of any size.
    const Dataset& journal = *DataModule1->ZhangCe;
    if (!journal.active())
        return false;
    EnsureConnection(DataModule1->ADOC);
    ReusedStatement statement(DataModule1->ADOC,
                              QStringLiteral("select 单位名称, 科目名称, 年, 月, 凭证编号 from 日记帐 where rowid = ?"));
    QSqlQuery& q = statement.query();
    if (!statement.prepared())
        ThrowQueryError(q);
    q.addBindValue(rowId);
    if (!q.exec())
        ThrowQueryError(q);
    if (!q.next())
        return false;
    const int last = journal.recordCount() - 1;
    return q.value(0).toString() == St.UnitName && q.value(1).toString() == SelectedTab()
           && q.value(2).toInt() == St.Year && q.value(3).toInt() == St.Month
           && (last < 0 || q.value(4).toInt() > journal.valueAt(last, journal.fieldIndex(QStringLiteral("凭证编号"))).toInt());
}

void JournalWindow::rowRefused(qint64 rowId)
{
    ReloadAt({rowId, 0});
    SetGridReadOnly(!m_editing);
}

void JournalWindow::deleteRow()
{
    Dataset& journal = *DataModule1->ZhangCe;
    if (RefuseWhenEmpty(QStringLiteral("没有资料可以删除！")))
        return;
    const QString account = SelectedTab();
    if (!DeletionKeepsBalances(St.UnitName, account, journal.bookmark().rowid)) {
        Beep();
        MessageBox(QStringLiteral("余额为负数，不能删除！"), windowTitle(), MB_ICONERROR);
        return;
    }
    if (!ConfirmDeletion())
        return;
    const int voucher = journal.value(QStringLiteral("凭证编号")).toInt();
    const QScopedValueRollback<bool> ownWrite(m_ownWrite, true);
    try {
        // The deletion and its renumbering hold together, checked again under the account's lock.
        DeleteJournalEntry(St.UnitName, account, St.Year, St.Month, journal.bookmark().rowid, RowShownIn(journal));
    } catch (const std::exception& e) {
        ReportError(e);
        accountChosen();
        return;
    }
    accountChosen();
    if (!journal.locate({QStringLiteral("凭证编号")}, {voucher}))
        journal.first();
}

void JournalWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int tabW = width() - 40, tabH = height() - 60;
    TabFrame->setGeometry(16, 16, tabW, tabH);
    accountTabs->setGeometry(0, 0, tabW, kTabBarHeight);
    m_page->setGeometry(0, kTabBarHeight - 2, tabW, tabH - kTabBarHeight + 2);
    monthGrid->setGeometry(8, 64, tabW - 16, tabH - 70);
    firstAccountHint->setGeometry(8 + 16, 64 + 40, tabW - 48, 60);
}

void JournalWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        accountChosen();
    }
}

void JournalWindow::PopupMenu1Popup()
{
    const bool any = accountTabs->count() > 0;
    changeAccountAction->setEnabled(any);
    deleteAccountAction->setEnabled(any);
}

void JournalWindow::addAccount() { m_accountEditor->openNew(); }

// The selected tab's account row: the one named exactly as the tab. A book
// may hold names that differ only in letter case.
void JournalWindow::changeAccount()
{
    Dataset& accounts = *DataModule1->ZhangCeC;
    const QStringList key{QStringLiteral("单位名称"), QStringLiteral("科目名称")};
    if (!accounts.locate(key, {St.UnitName, SelectedTab()}) && !accounts.locate(key, {St.UnitName, SelectedTab()}, true))
        return;
    m_accountEditor->openChange(accounts.bookmark().rowid, SelectedTab());
}

// The first account becomes the selected tab; later ones leave it alone. A
// renamed account keeps its tab.
void JournalWindow::accountSaved()
{
    const QString name = m_accountEditor->nameEdit->text();
    {
        // The announced write may have shown the account already.
        const QSignalBlocker quiet(accountTabs);
        if (m_accountEditor->adding() && tabOf(name) < 0)
            accountTabs->addTab(name);
        else if (!m_accountEditor->adding())
            accountTabs->setTabText(accountTabs->currentIndex(), name);
    }
    LoadAccounts();
    accountChosen();
}

int JournalWindow::tabOf(const QString& account) const
{
    for (int i = 0; i < accountTabs->count(); ++i)
        if (accountTabs->tabText(i) == account)
            return i;
    return -1;
}

// Deletes the selected account with every entry it has, closed months included.
void JournalWindow::deleteAccount()
{
    const QString account = SelectedTab();
    if (MessageBox(QStringLiteral("请问是否删除 ") + account + QStringLiteral(" ?"), windowTitle(), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    DeleteAccount(St.UnitName, account);
    LoadAccounts();
    {
        // The announced write may have taken its tab away already.
        const QSignalBlocker quiet(accountTabs);
        if (const int at = tabOf(account); at >= 0) {
            accountTabs->removeTab(at);
            if (accountTabs->count() > 0)
                accountTabs->setCurrentIndex(0);
        }
    }
    accountChosen();
}
