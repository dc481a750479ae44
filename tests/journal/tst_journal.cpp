// The journal window and its accounts: the month view, the common checks of
// the buttons, deletion with renumbering, and the account editor's rules.

#include "JournalFixture.h"
#include "journal/JournalWindow.h"
#include "journal/AccountEditor.h"
#include "journal/JournalRules.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "core/BookVersion.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Format.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <tuple>

using Entries = QList<QPair<double, double>>;

namespace {
const QStringList kButtons = {"新增", "更改", "删除", "插入", "帐本打印", "查找", "调节表"};
const ListCommand kCommands[7] = {ListCommand::Add,       ListCommand::Change, ListCommand::Delete,   ListCommand::Insert,
                                  ListCommand::BookPrint, ListCommand::Search, ListCommand::Statement};

// Puts the journal window's cursor on a voucher.
void selectVoucher(int voucher)
{
    QVERIFY(DataModule1->ZhangCe->locate({"凭证编号"}, {voucher}));
}

// Drives the account editor like a person: fills it, presses 确定, returns.
void storeAccount(bool adding, const QString& name, const QString& currency, const QString& cls)
{
    SetShowModalHandler([&](QDialog*) {
        The<AccountEditor>()->nameEdit->setText(name);
        The<AccountEditor>()->currencyEdit->setText(currency);
        The<AccountEditor>()->SelectClass(cls);
        The<AccountEditor>()->setResult(0);
        The<AccountEditor>()->confirm();
        return The<AccountEditor>()->result();
    });
    JournalWindow* journal = The<JournalWindow>();
    if (adding)
        journal->addAccount();
    else
        journal->changeAccount();
    SetShowModalHandler({});
}

QString classOf(JournalBooks& books, const QString& unit, const QString& name)
{
    return books.scalar("select 分类 from 日记帐菜单 where 单位名称 = ? and 科目名称 = ?", {unit, name}).toString();
}
}  // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void refreshShowsWhatOthersWrote();
    void voucherNumbering();
    void monthViewShowsTheOperationMonth();
    void balanceAfterEachEntry_data();
    void balanceAfterEachEntry();
    void keptWidthsMoveWithTheBalanceColumn();
    void columnWidthsKeptAcrossOpenings();
    void endingTheProgramKeepsTheWidths();
    void windowOpensWhereItWasLeft();
    void commonChecksOfTheButtons();
    void withoutAccountsTheWindowTellsHowToAddOne();
    void deletionRenumbersOnlyItsMonth();
    void deletingTheHighestLeavesTheCursorOnTheFirstRow();
    void deletionBalanceCheck_data();
    void deletionBalanceCheck();
    void failedDeletionLeavesEverything();

    void firstAccountBecomesTheSelectedTab();
    void classRulesHoldPerUnit_data();
    void classRulesHoldPerUnit();
    void changingACashAccountKeepsItCash();
    void renameCarriesEntriesAndItems();
    void duplicateNameRefused();
    void failedAddWritesNothing();
    void deletingAnAccountDeletesItsEntries();
};

void TestJournal::voucherNumbering()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    QCOMPARE(NextVoucherNumber(St.UnitName, "工行", 2004, 3), 1);
    books.addEntry("工行", 2004, 3, 2, 1, 100, 0);
    books.addEntry("工行", 2004, 3, 9, 2, 0, 10);
    books.addEntry("工行", 2004, 2, 9, 7, 5, 0);              // another month
    books.addEntry("工行", 2004, 3, 9, 9, 5, 0, false, "乙单位");  // another unit
    QCOMPARE(NextVoucherNumber(St.UnitName, "工行", 2004, 3), 3);
    QCOMPARE(AccountBalanceCents(St.UnitName, "工行"), 9500);
    QCOMPARE(BalanceBeforeCents(St.UnitName, "工行", 2004, 3, 2), 10500);
    QCOMPARE(DirectionFor(1), QStringLiteral("借"));
    QCOMPARE(DirectionFor(0), QStringLiteral("贷"));
    QCOMPARE(DirectionFor(-1), QStringLiteral("贷"));
}

void TestJournal::monthViewShowsTheOperationMonth()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addAccount("现金", "现金");
    books.addEntry("工行", 2004, 3, 5, 2, 0, 30);
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0);
    books.addEntry("工行", 2004, 2, 1, 1, 7, 0);
    books.addEntry("现金", 2004, 3, 1, 1, 9, 0);
    JournalWindow* journal = books.openJournal();
    QCOMPARE(journal->accountTabs->count(), 2);
    QCOMPARE(journal->SelectedTab(), QStringLiteral("工行"));
    Dataset& view = *DataModule1->ZhangCe;
    QCOMPARE(view.recordCount(), 2);
    QCOMPARE(view.valueAt(0, 2).toInt(), 1);
    QCOMPARE(view.valueAt(1, 2).toInt(), 2);
    QCOMPARE(journal->CountBox->text(), QStringLiteral("2"));
    // The twelve designed columns show, 余额 after 贷方 and before 方向; the
    // further fields are no part of the grid.
    QCOMPARE(journal->monthGrid->columnCount(), 12);
    for (int c = 0; c < 12; ++c)
        QVERIFY(!journal->monthGrid->isColumnHidden(c));
    const QAbstractItemModel* model = journal->monthGrid->model();
    QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("贷方"));
    QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("余额"));
    QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("方向"));
    QCOMPARE(model->headerData(11, Qt::Horizontal).toString(), QStringLiteral("备注"));
    QVERIFY(journal->monthGrid->columnReadOnly(3));
    // The balance is the program's: never typed, even while an entry is edited.
    journal->SetGridReadOnly(false);
    QVERIFY(!journal->monthGrid->columnReadOnly(3));
    QVERIFY(journal->monthGrid->columnReadOnly(6));
    journal->SetGridReadOnly(true);
    QCOMPARE(model->data(model->index(1, 6), Qt::DisplayRole).toString(), QStringLiteral("77.00"));
    QCOMPARE(model->data(model->index(1, 6), Qt::TextAlignmentRole).toInt(), int(Qt::AlignVCenter | Qt::AlignRight));

    journal->accountTabs->setCurrentIndex(1);  // the user picks another tab
    QCOMPARE(view.recordCount(), 1);
    QCOMPARE(journal->CountBox->text(), QStringLiteral("1"));
    QCOMPARE(journal->SelectedClass(), QStringLiteral("现金"));
}

void TestJournal::balanceAfterEachEntry_data()
{
    // Entries of March 2004 as (voucher, debit, credit), in the order they
    // were written; the balance before March; the balances shown, in voucher order.
    QTest::addColumn<QList<std::tuple<int, double, double>>>("entries");
    QTest::addColumn<double>("before");
    QTest::addColumn<QStringList>("shown");
    using E = QList<std::tuple<int, double, double>>;
    QTest::newRow("from nothing") << E{{1, 100, 0}, {2, 0, 30}, {3, 0.5, 0}} << 0.0
                                  << QStringList{"100.00", "70.00", "70.50"};
    QTest::newRow("carried from earlier months")
        << E{{1, 0, 20}, {2, 5, 0}} << 1000.0 << QStringList{"980.00", "985.00"};
    QTest::newRow("exact in cents") << E{{1, 0.10, 0}, {2, 0.20, 0}, {3, 0, 0.30}} << 0.0
                                    << QStringList{"0.10", "0.30", "0.00"};
    // Two entries under one number (an older book's) stand in the order they were written.
    QTest::newRow("written out of order") << E{{3, 0, 1}, {1, 10, 0}, {2, 0, 4}, {2, 0, 2}} << 0.0
                                          << QStringList{"10.00", "6.00", "4.00", "3.00"};
    QTest::newRow("an imported overdraft") << E{{1, 0, 5}} << 2.0 << QStringList{"-3.00"};
}

// The balance after each entry: the balance before the month plus the
// month's receipts less its payments up to the entry, as the rows give it.
void TestJournal::balanceAfterEachEntry()
{
    using Entry = std::tuple<int, double, double>;
    QFETCH(QList<Entry>, entries);
    QFETCH(double, before);
    QFETCH(QStringList, shown);
    JournalBooks books;
    books.addAccount("工行", "银行");
    if (before > 0) {
        books.addEntry("工行", 2003, 12, 1, 1, before / 2, 0, true);
        books.addEntry("工行", 2004, 2, 1, 1, before / 2, 0, true);
    }
    books.addEntry("工行", 2004, 4, 1, 1, 9999, 0);                        // a later month
    books.addEntry("工行", 2004, 3, 1, 1, 7777, 0, false, "乙单位");       // another unit
    for (const Entry& e : entries)
        books.addEntry("工行", 2004, 3, 1, std::get<0>(e), std::get<1>(e), std::get<2>(e));
    books.openJournal();
    Dataset& view = *DataModule1->ZhangCe;
    QStringList balances;
    for (int r = 0; r < view.recordCount(); ++r)
        balances << view.valueAt(r, view.fieldIndex("余额")).toString();
    QCOMPARE(balances, shown);
    // The last balance is the one the month totals carry into April.
    QCOMPARE(FormatCents("0.00", BalanceBeforeMonthCents(St.UnitName, "工行", 2004, 4)), shown.last());
}

// A book of version 3 kept the widths of the eleven columns; the widths from
// 方向 on move with their columns, and 余额 starts at its designed width.
void TestJournal::keptWidthsMoveWithTheBalanceColumn()
{
    SKIP_ON_SERVER();
    TestBooks books;
    {
        const QString conn = "version3";
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
        db.setDatabaseName(books.dbPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("pragma user_version = 3"));
        QVERIFY(q.exec("delete from 网格 where Name = '日记帐' and Numbers = 6"));
        QVERIFY(q.exec("update 网格 set Numbers = Numbers - 1 where Name = '日记帐' and Numbers > 6"));
        QVERIFY(q.exec("update 网格 set Size = 40 + Numbers where Name = '日记帐'"));
        db.close();
    }
    QSqlDatabase::removeDatabase("version3");
    books.openDataModule();
    QCOMPARE(books.scalar("pragma user_version").toInt(), kBookVersion);
    QStringList widths;
    for (int c = 0; c < 12; ++c)
        widths << QString::number(DataModule1->GetColumnWidth("日记帐", c).value_or(-1));
    QCOMPARE(widths.join(' '), QStringLiteral("40 41 42 43 44 45 96 46 47 48 49 50"));
}

void TestJournal::columnWidthsKeptAcrossOpenings()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addAccount("农行", "银行");
    {
        JournalWindow journal;
        journal.show();
        QCOMPARE(journal.monthGrid->columnWidth(3), 220);
        journal.monthGrid->setColumnWidth(3, 260);
        // Another tab, a new entry: the widths the cashier set stay while the window is open.
        journal.accountTabs->setCurrentIndex(1);
        QCOMPARE(journal.monthGrid->columnWidth(3), 260);
        journal.monthGrid->setColumnWidth(10, 99);
        journal.Reload();
        QCOMPARE(journal.monthGrid->columnWidth(10), 99);
        journal.close();
    }
    JournalWindow again;
    again.show();
    QCOMPARE(again.monthGrid->columnWidth(3), 260);
    QCOMPARE(again.monthGrid->columnWidth(10), 99);
    QCOMPARE(again.monthGrid->columnWidth(4), 96);
}

void TestJournal::endingTheProgramKeepsTheWidths()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    MainWindow frame;
    frame.show();
    QWidget* w = frame.OpenModule("form10", "日记帐密码", [] { return new JournalWindow; });
    QVERIFY(w);
    static_cast<JournalWindow*>(w)->monthGrid->setColumnWidth(3, 250);
    frame.close();  // 退出, or the frame's close box
    QCOMPARE(DataModule1->GetColumnWidth("日记帐", 3), std::optional<int>(250));
}

// Another cashier's entries (written here past the window) show at F5, and
// the cursor stays on the row it was on.
void TestJournal::refreshShowsWhatOthersWrote()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0);
    books.addEntry("工行", 2004, 3, 2, 2, 0, 30);
    JournalWindow* journal = books.openJournal();
    Dataset& month = *DataModule1->ZhangCe;
    QCOMPARE(month.recordCount(), 2);
    month.last();
    books.addEntry("工行", 2004, 3, 3, 3, 0, 20);
    books.exec("update 日记帐 set 摘要 = '改过' where 凭证编号 = 2");
    QCOMPARE(month.recordCount(), 2);

    auto* refresh = journal->findChild<QShortcut*>("refreshShortcut");
    QVERIFY(refresh);
    QCOMPARE(refresh->key(), QKeySequence(Qt::Key_F5));
    emit refresh->activated();
    QCOMPARE(month.recordCount(), 3);
    QCOMPARE(month.value("凭证编号").toInt(), 2);
    QCOMPARE(month.value("摘要").toString(), QStringLiteral("改过"));
    QCOMPARE(ToCents(month.value("余额")), 7000);
}

void TestJournal::windowOpensWhereItWasLeft()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    // The settings people edit, with their comments, stay as they are: the
    // places are kept apart.
    const QString settings = books.folder() + "songguobu.ini";
    QFile::remove(settings);
    QVERIFY(QFile::copy(SGB_SOURCE_DIR "/db/songguobu.ini", settings));
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray delivered = bytes(settings);
    auto open = [](MainWindow& frame) {
        frame.show();
        QWidget* journal = frame.OpenModule("form10", "日记帐密码", [] { return new JournalWindow; });
        return std::pair{journal, frame.MDIClient->subWindowList().value(0)};
    };
    {
        MainWindow frame;
        auto [journal, sub] = open(frame);
        QVERIFY(journal && sub);
        QCOMPARE(journal->size(), QSize(776, 446));  // the designed size, the first time
        sub->setGeometry(30, 40, 900, 600);           // the cashier makes room for every column
        frame.close();
    }
    {
        MainWindow frame;
        auto [journal, sub] = open(frame);
        QCOMPARE(sub->geometry(), QRect(30, 40, 900, 600));
        sub->showMaximized();
        frame.close();
    }
    MainWindow frame;
    auto [journal, sub] = open(frame);
    QVERIFY(sub->isMaximized());
    sub->showNormal();  // restoring gives back the place it had before it was maximised
    QCOMPARE(sub->geometry(), QRect(30, 40, 900, 600));
    QCOMPARE(bytes(settings), delivered);
    QVERIFY(QFile::exists(books.folder() + "songguobu-windows.ini"));
}

// A unit without accounts: over the empty month a hint tells how the first is
// added (right-click, 新增), until there is one; and again once none is left.
void TestJournal::withoutAccountsTheWindowTellsHowToAddOne()
{
    JournalBooks books;
    MessageRecorder person;
    JournalWindow* journal = books.openJournal();
    journal->resize(800, 500);
    journal->show();
    QVERIFY(QTest::qWaitForWindowExposed(journal));
    QLabel* hint = journal->firstAccountHint;
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), FirstAccountHint());
    QVERIFY(hint->text().contains("右键") && hint->text().contains("“新增”"));
    // It stands over the grid, whole, and leaves the right-click to the window.
    QVERIFY(journal->monthGrid->geometry().contains(hint->geometry()));
    QVERIFY(hint->sizeHint().height() <= hint->height());
    // The context menu offers 新增 where the hint says.
    journal->PopupMenu1Popup();
    QCOMPARE(journal->addAccountAction->text(), QStringLiteral("新增"));
    QVERIFY(journal->addAccountAction->isEnabled());

    storeAccount(true, "工行", "人民币", "银行");
    QCOMPARE(journal->accountTabs->count(), 1);
    QVERIFY(!hint->isVisible());

    person.answers << IDYES;
    journal->deleteAccount();
    QCOMPARE(journal->accountTabs->count(), 0);
    QVERIFY(hint->isVisible());
    QCOMPARE(person.texts(), QStringList{"请问是否删除 工行 ?"});
}

void TestJournal::commonChecksOfTheButtons()
{
    JournalBooks books;
    MessageRecorder person;
    JournalWindow* journal = books.openJournal();
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(journal->Buttons[i]->text(), kButtons[i]);
        journal->buttonClicked(kCommands[i]);
    }
    QCOMPARE(person.texts(), QStringList(kButtons.size(), "没不科目不能操作！"));
    QCOMPARE(person.beeps, kButtons.size());
    QCOMPARE(person.messages[0].title, QStringLiteral("日记帐"));
    QCOMPARE(person.messages[0].flags, 48);
    journal->PopupMenu1Popup();
    QVERIFY(journal->addAccountAction->isEnabled());
    QVERIFY(!journal->changeAccountAction->isEnabled());
    QVERIFY(!journal->deleteAccountAction->isEnabled());
}

void TestJournal::deletionRenumbersOnlyItsMonth()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addAccount("农行", "银行");
    for (int v = 1; v <= 5; ++v) {
        books.addEntry("工行", 2004, 3, v, v, 100, 0);
        books.addEntry("农行", 2004, 3, v, v, 100, 0);
        books.addEntry("工行", 2004, 4, v, v, 100, 0);
        books.addEntry("工行", 2004, 3, v, v, 100, 0, false, "乙单位");
    }
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    selectVoucher(2);
    journal->buttonClicked(ListCommand::Delete);
    QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
    QCOMPARE(person.messages[0].flags, 36);
    QCOMPARE(person.beeps, 0);
    QCOMPARE(books.vouchers("工行", 2004, 3), QList<int>({1, 2, 3, 4}));
    QCOMPARE(books.scalar("select 摘要 from 日记帐 where 单位名称 = ? and 科目名称 = '工行' and 年 = 2004"
                          " and 月 = 3 and 凭证编号 = 2", {St.UnitName}).toString(), QStringLiteral("第3号"));
    QCOMPARE(books.vouchers("农行", 2004, 3), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(books.vouchers("工行", 2004, 4), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(books.vouchers("工行", 2004, 3, "乙单位"), QList<int>({1, 2, 3, 4, 5}));
    // The cursor stands on the entry that followed the deleted one.
    QCOMPARE(DataModule1->ZhangCe->value("摘要").toString(), QStringLiteral("第3号"));
    QCOMPARE(journal->CountBox->text(), QStringLiteral("4"));

    person.answers << IDNO;  // a "no" deletes nothing
    journal->buttonClicked(ListCommand::Delete);
    QCOMPARE(books.vouchers("工行", 2004, 3).size(), 4);
}

void TestJournal::deletingTheHighestLeavesTheCursorOnTheFirstRow()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    for (int v = 1; v <= 3; ++v)
        books.addEntry("工行", 2004, 3, v, v, 100, 0);
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    selectVoucher(3);
    journal->buttonClicked(ListCommand::Delete);
    QCOMPARE(books.vouchers("工行", 2004, 3), QList<int>({1, 2}));
    QCOMPARE(DataModule1->ZhangCe->recNo(), 0);

    journal->buttonClicked(ListCommand::Delete);
    journal->buttonClicked(ListCommand::Delete);
    person.clear();
    journal->buttonClicked(ListCommand::Delete);  // the month is empty now
    QCOMPARE(person.texts(), QStringList{"没有资料可以删除！"});
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 1);
}

void TestJournal::deletionBalanceCheck_data()
{
    // Entries of March 2004 as (debit, credit); the voucher to delete; whether it is refused.
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<double>("earlier");  // a receipt in February
    QTest::addColumn<int>("voucher");
    QTest::addColumn<bool>("refused");
    using E = Entries;
    QTest::newRow("receipt a later payment needs") << E{{100, 0}, {0, 80}} << 0.0 << 1 << true;
    QTest::newRow("the payment itself") << E{{100, 0}, {0, 80}} << 0.0 << 2 << false;
    QTest::newRow("running balance dips though the final stays positive")
        << E{{50, 0}, {0, 40}, {100, 0}} << 0.0 << 1 << true;
    QTest::newRow("an earlier month carries the payment") << E{{50, 0}, {0, 40}, {100, 0}} << 40.0 << 1 << false;
    QTest::newRow("down to exactly zero in cents") << E{{0.10, 0}, {0.20, 0}, {0, 0.30}, {0.30, 0}} << 0.0 << 4 << false;
    QTest::newRow("one cent short") << E{{0.10, 0}, {0.20, 0}, {0, 0.29}} << 0.0 << 1 << true;
    QTest::newRow("last entry, final balance only") << E{{100, 0}, {0, 30}, {20, 0}} << 0.0 << 3 << false;
}

void TestJournal::deletionBalanceCheck()
{
    QFETCH(Entries, entries);
    QFETCH(double, earlier);
    QFETCH(int, voucher);
    QFETCH(bool, refused);
    JournalBooks books;
    books.addAccount("工行", "银行");
    if (earlier > 0)
        books.addEntry("工行", 2004, 2, 1, 1, earlier, 0);
    for (int i = 0; i < entries.size(); ++i)
        books.addEntry("工行", 2004, 3, 1, i + 1, entries[i].first, entries[i].second);
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    selectVoucher(voucher);
    journal->buttonClicked(ListCommand::Delete);
    if (refused) {
        QCOMPARE(person.texts(), QStringList{"余额为负数，不能删除！"});
        QCOMPARE(person.messages[0].flags, 16);
        QCOMPARE(person.beeps, 1);
        QCOMPARE(books.vouchers("工行", 2004, 3).size(), entries.size());
    } else {
        QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
        QCOMPARE(books.vouchers("工行", 2004, 3).size(), entries.size() - 1);
    }
}

void TestJournal::failedDeletionLeavesEverything()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    for (int v = 1; v <= 3; ++v)
        books.addEntry("工行", 2004, 3, v, v, 100, 0);
    books.breakWrites("broken", "日记帐", "update", "磁盘故障");
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    selectVoucher(1);
    journal->Buttons[2]->click();  // 删除, as the cashier presses it
    // One question, one error box with the database's text, and nothing escapes the click.
    QCOMPARE(person.messages.size(), 2);
    QCOMPARE(person.messages[0].text, QStringLiteral("请问是否要删除？"));
    QVERIFY2(person.messages[1].text.contains("磁盘故障"), qPrintable(person.messages[1].text));
    QCOMPARE(person.messages[1].flags, 16);
    // The row and the numbers after it are as they were, in the books and on screen.
    QCOMPARE(books.vouchers("工行", 2004, 3), QList<int>({1, 2, 3}));
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 3);
    QCOMPARE(journal->CountBox->text(), QStringLiteral("3"));

    // The window stays usable: once the fault is gone, the same click deletes.
    books.mendWrites("broken", "日记帐");
    person.clear();
    selectVoucher(1);
    journal->Buttons[2]->click();
    QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
    QCOMPARE(books.vouchers("工行", 2004, 3), QList<int>({1, 2}));
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 2);
}

void TestJournal::firstAccountBecomesTheSelectedTab()
{
    JournalBooks books;
    books.addEntry("", 2004, 3, 1, 1, 5, 0);  // a row without account shows while there is no tab
    JournalWindow* journal = books.openJournal();
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 1);
    storeAccount(true, "工行", "人民币", "银行");
    QCOMPARE(The<AccountEditor>()->result(), int(QDialog::Accepted));
    QCOMPARE(journal->accountTabs->count(), 1);
    QCOMPARE(journal->SelectedTab(), QStringLiteral("工行"));
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 0);
    storeAccount(true, "现金", "人民币", "现金");
    QCOMPARE(journal->accountTabs->count(), 2);
    QCOMPARE(journal->SelectedTab(), QStringLiteral("工行"));  // a later account leaves the selection
    QCOMPARE(classOf(books, St.UnitName, "现金"), QStringLiteral("现金"));
    journal->PopupMenu1Popup();
    QVERIFY(journal->changeAccountAction->isEnabled());
}

void TestJournal::classRulesHoldPerUnit_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("currency");
    // Expected classes afterwards of: own 基本户, own 现金 (人民币), own 现金 (美元), other unit's 基本户, other unit's 现金 (人民币)
    QTest::addColumn<QStringList>("after");
    QTest::newRow("new 基本户") << "基本户" << "人民币" << QStringList{"银行", "现金", "现金", "基本户", "现金"};
    QTest::newRow("new 现金 in 人民币") << "现金" << "人民币" << QStringList{"基本户", "银行", "现金", "基本户", "现金"};
    QTest::newRow("new 银行") << "银行" << "人民币" << QStringList{"基本户", "现金", "现金", "基本户", "现金"};
}

void TestJournal::classRulesHoldPerUnit()
{
    QFETCH(QString, cls);
    QFETCH(QString, currency);
    QFETCH(QStringList, after);
    JournalBooks books;
    books.addAccount("基本户", "基本户");
    books.addAccount("现金", "现金", "人民币");
    books.addAccount("美元现金", "现金", "美元");
    books.addAccount("基本户", "基本户", "人民币", "乙单位");
    books.addAccount("现金", "现金", "人民币", "乙单位");
    books.openJournal();
    storeAccount(true, "新帐户", currency, cls);
    QCOMPARE(classOf(books, St.UnitName, "新帐户"), cls);
    const QStringList now = {classOf(books, St.UnitName, "基本户"), classOf(books, St.UnitName, "现金"),
                             classOf(books, St.UnitName, "美元现金"), classOf(books, "乙单位", "基本户"),
                             classOf(books, "乙单位", "现金")};
    QCOMPARE(now, after);
}

void TestJournal::changingACashAccountKeepsItCash()
{
    JournalBooks books;
    books.addAccount("现金", "现金");
    books.openJournal();
    MessageRecorder person;
    storeAccount(false, "现金", "人民币", "现金");
    QCOMPARE(person.texts(), QStringList{"请问是否把 现金 更改为 现金 ?"});
    QCOMPARE(person.messages[0].title, QStringLiteral("科目"));
    QCOMPARE(person.messages[0].flags, 36);
    QCOMPARE(classOf(books, St.UnitName, "现金"), QStringLiteral("现金"));
}

void TestJournal::renameCarriesEntriesAndItems()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0);
    books.addEntry("工行", 2003, 12, 1, 1, 100, 0, true);
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0, false, "乙单位");
    books.exec("insert into 银行余额调节表 (项目编号, 单位名称, 科目名称, 年, 月) values (1, ?, '工行', 2004, 3)", {St.UnitName});
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;

    person.answers << IDNO;  // "no" keeps the editor open and stores nothing
    storeAccount(false, "工商银行", "人民币", "银行");
    QCOMPARE(The<AccountEditor>()->result(), 0);
    QCOMPARE(journal->SelectedTab(), QStringLiteral("工行"));

    storeAccount(false, "工商银行", "人民币", "银行");
    QCOMPARE(person.texts().last(), QStringLiteral("请问是否把 工行 更改为 工商银行 ?"));
    QCOMPARE(journal->SelectedTab(), QStringLiteral("工商银行"));
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 1);
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 科目名称 = '工商银行' and 单位名称 = ?", {St.UnitName}).toInt(), 2);
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 科目名称 = '工行'").toInt(), 1);  // the other unit's
    QCOMPARE(books.scalar("select 科目名称 from 银行余额调节表").toString(), QStringLiteral("工商银行"));
}

void TestJournal::duplicateNameRefused()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addAccount("现金", "现金");
    books.addAccount("农行", "银行", "人民币", "乙单位");
    books.openJournal();
    MessageRecorder person;
    storeAccount(true, "工行", "人民币", "基本户");
    QCOMPARE(person.texts(), QStringList{"科目名称已存在！"});
    QCOMPARE(person.messages[0].title, QStringLiteral("科目"));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(The<AccountEditor>()->result(), 0);
    QCOMPARE(books.scalar("select count(*) from 日记帐菜单 where 分类 = '基本户'").toInt(), 0);

    person.clear();
    The<JournalWindow>()->accountTabs->setCurrentIndex(1);
    storeAccount(false, "工行", "人民币", "现金");  // renaming 现金 onto 工行
    QCOMPARE(person.texts(), QStringList{"科目名称已存在！"});
    person.clear();
    storeAccount(true, "农行", "人民币", "银行");  // another unit's name is free
    QVERIFY(person.texts().isEmpty());
    QCOMPARE(books.scalar("select count(*) from 日记帐菜单 where 科目名称 = '农行'").toInt(), 2);
}

void TestJournal::failedAddWritesNothing()
{
    JournalBooks books;
    books.addAccount("基本户", "基本户");
    books.breakWrites("broken", "日记帐菜单", "insert", "磁盘故障");
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    storeAccount(true, "新基本户", "人民币", "基本户");
    QCOMPARE(person.texts(), QStringList{"磁盘故障"});  // the database's own text
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(The<AccountEditor>()->result(), 0);
    // The class step went back with the failed post.
    QCOMPARE(classOf(books, St.UnitName, "基本户"), QStringLiteral("基本户"));
    QCOMPARE(journal->accountTabs->count(), 1);
    QCOMPARE(DataModule1->ZhangCeC->recordCount(), 1);
}

void TestJournal::deletingAnAccountDeletesItsEntries()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addAccount("现金", "现金");
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0);
    books.addEntry("工行", 2003, 1, 1, 1, 100, 0, true);
    books.addEntry("工行", 2004, 3, 1, 1, 100, 0, false, "乙单位");
    books.addEntry("现金", 2004, 3, 1, 1, 100, 0);
    JournalWindow* journal = books.openJournal();
    MessageRecorder person;
    journal->deleteAccount();
    QCOMPARE(person.texts(), QStringList{"请问是否删除 工行 ?"});
    QCOMPARE(person.messages[0].title, QStringLiteral("日记帐"));
    QCOMPARE(person.messages[0].flags, 36);
    QCOMPARE(books.scalar("select count(*) from 日记帐 where 科目名称 = '工行'").toInt(), 1);  // the other unit's
    QCOMPARE(books.scalar("select count(*) from 日记帐菜单 where 单位名称 = ?", {St.UnitName}).toInt(), 1);
    QCOMPARE(journal->accountTabs->count(), 1);
    QCOMPARE(journal->SelectedTab(), QStringLiteral("现金"));
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 1);

    journal->deleteAccount();
    QCOMPARE(journal->accountTabs->count(), 0);
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 0);
    journal->PopupMenu1Popup();
    QVERIFY(!journal->changeAccountAction->isEnabled());
    QVERIFY(!journal->deleteAccountAction->isEnabled());
}

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
