// What every writer of the books announces once it has committed, and the
// windows that follow it: each listening window open, each writer run as the
// program runs it (never by announcing for it), and the window shows what
// was written. A refused or rolled-back write announces nothing. Each editor
// shows and saves the row whose id it is given, wherever its list stands.

#include "JournalFixture.h"
#include "Person.h"
#include "bank_statements/StatementImport.h"
#include "bank_statements/StatementMatching.h"
#include "bank_statements/StatementMatchingWindow.h"
#include "cheques/ChequeEditor.h"
#include "cheques/ChequePosting.h"
#include "cheques/ChequeRegister.h"
#include "cheques/Cheques.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "daily_funds/DailyFundsWindow.h"
#include "journal/AccountEditor.h"
#include "journal/Accounts.h"
#include "journal/EntryEditor.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "journal/JournalWindow.h"
#include "masterdata/CategoryEditor.h"
#include "masterdata/CategoryList.h"
#include "masterdata/MethodEditor.h"
#include "masterdata/MethodList.h"
#include "masterdata/UnitEditor.h"
#include "masterdata/UnitList.h"
#include "operators/OperatorEditor.h"
#include "operators/OperatorList.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "reconciliation/ItemEditor.h"
#include "reconciliation/ReconciliationItems.h"
#include "reconciliation/ReconciliationStatement.h"

#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

namespace {

const QString kBank = QStringLiteral("工行");
const QString kCash = QStringLiteral("现金");

// 工行 and 现金 in March 2004: a receipt and a payment of the bank, a receipt
// of cash; the bank's statement of the month with both, its balance on the
// last line; a cheque not yet credited; a category, a method, an operator.
void fillBooks(JournalBooks& books)
{
    books.addAccount(kBank, "基本户");
    books.addAccount(kCash, "现金");
    books.addEntry(kBank, 2004, 3, 1, 1, 1000, 0);
    books.addEntry(kBank, 2004, 3, 5, 2, 0, 200);
    books.addEntry(kCash, 2004, 3, 2, 1, 300, 0);
    StatementLine in, out;
    in.sourceRow = 1;
    in.date = QDate(2004, 3, 1);
    in.summary = "货款";
    in.receivedCents = 100000;
    out.sourceRow = 2;
    out.date = QDate(2004, 3, 6);
    out.summary = "电费";
    out.paidCents = 20000;
    out.balanceCents = 80000;
    books.exec("insert into 银行对帐单 (单位名称, 科目名称, 年, 月, 行号, 日期, 摘要, 收入, 支出, 余额)"
               " values (?, ?, 2004, 3, 1, '2004-03-01', '货款', 1000, 0, null),"
               " (?, ?, 2004, 3, 2, '2004-03-06', '电费', 0, 200, 800)",
               {St.UnitName, kBank, St.UnitName, kBank});
    books.exec("insert into 支票管理 (编号, 分类, 单位名称, 摘要, 金额, 票据帐号, 票据单位, 票据行, 备注, 收票日期)"
               " values (1, '未到帐', ?, '旧支票', 55.5, '', '', '', '', '2004-03-15')",
               {St.UnitName});
    books.exec("insert into 凭证分类 (编号, 分类名称, 备注) values (1, '收款凭证', '')");
    books.exec("insert into 结算方式 (编号, 结算名称, 备注) values (1, '现金支票', '')");
    // The operator at work may use every module: a list written keeps its windows open.
    books.exec("insert into 密码管理 (操作员, 密码) values (?, '')", {St.Operator});
    const QSqlRecord columns = QSqlDatabase::database(DataModule1->ADOC).record("密码管理");
    for (int i = 0; i < columns.count(); ++i)
        if (columns.fieldName(i).endsWith("使用"))
            books.exec(QStringLiteral("update 密码管理 set %1 = 1").arg(columns.fieldName(i)));
    books.exec("insert into 单位设置 (纳税编号, 单位名称, 地址, 电话, 基本帐户行, 帐号, 备注)"
               " values ('', ?, '', '', '', '', '')",
               {St.UnitName});
    DataModule1->SetDanWei->reopen();
    DataModule1->SetFenLei->reopen();
    DataModule1->SetJieShuan->reopen();
    DataModule1->SetPassword->reopen();
}

// A row of 2004-03-10 as the journal's writers take it.
JournalRow rowOn10th(const QString& account, int voucher, qint64 debitCents, qint64 creditCents,
                     const QString& summary = QStringLiteral("另一窗口"))
{
    JournalRow row;
    row.unit = St.UnitName;
    row.account = account;
    row.year = 2004;
    row.month = 3;
    row.day = 10;
    row.date = QDate(2004, 3, 10);
    row.voucher = voucher;
    row.summary = summary;
    row.debitCents = debitCents;
    row.creditCents = creditCents;
    return row;
}

qint64 rowidOf(JournalBooks& books, const QString& account, int voucher)
{
    return books.scalar("select rowid from 日记帐 where 科目名称 = ? and 年 = 2004 and 月 = 3 and 凭证编号 = ?",
                        {account, voucher})
        .toLongLong();
}

// Every cell a model shows, row by row.
QString cellsOf(const QAbstractItemModel* model)
{
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
    return cells.join('|');
}

// Runs a master editor's 确定 on its row, the fields typed as given (by place).
template <class Editor>
void saveInEditor(qint64 rowId, const QMap<int, QString>& typed)
{
    Editor editor(nullptr);
    Person person;
    person.steps << [&] {
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            editor.Edits[it.key()]->setText(it.value());
        editor.okButton->click();
    };
    if (rowId < 0)
        editor.openNew();
    else
        editor.openChange(rowId);
}

enum Window { Journal, DailyFunds, Cheques, Matching, Reconciliation, Units, Categories, Methods, Operators };

struct Case {
    Window window;
    std::function<void(JournalBooks&)> write;
    QString shows;      // a text the window shows once it has followed
    bool gone = false;  // … or shows no more
};

QMap<QString, Case> cases()
{
    QMap<QString, Case> c;
    c["新增 → 日记帐"] = {Journal, [](JournalBooks&) { AddJournalEntry(rowOn10th(kBank, 3, 1234, 0), std::nullopt); },
                         "12.34"};
    c["新增 → 资金日报"] = {DailyFunds, [](JournalBooks&) { AddJournalEntry(rowOn10th(kBank, 3, 1234, 0), std::nullopt); },
                           "1,012.34"};
    c["更改 → 日记帐"] = {Journal, [](JournalBooks& b) {
                             ChangeJournalEntry(rowidOf(b, kBank, 2), rowOn10th(kBank, 2, 0, 150, "改过"));
                         }, "改过"};
    c["删除 → 日记帐"] = {Journal, [](JournalBooks& b) { DeleteJournalEntry(St.UnitName, kBank, 2004, 3, rowidOf(b, kBank, 2)); },
                         "200.00", true};
    c["删除 → 资金日报"] = {DailyFunds, [](JournalBooks& b) {
                               DeleteJournalEntry(St.UnitName, kBank, 2004, 3, rowidOf(b, kBank, 2));
                           }, "|200.00|1|800.00", true};
    c["插入 → 日记帐"] = {Journal, [](JournalBooks&) { InsertJournalEntry(rowOn10th(kBank, 1, 700, 0, "插入的")); },
                         "插入的"};
    c["提现和现金收入 → 资金日报"] = {DailyFunds, [](JournalBooks&) {
                                       AddJournalEntry(rowOn10th(kBank, 3, 0, 5000), CashAccountOf(St.UnitName));
                                   }, "350.00"};
    c["支票入帐 → 日记帐"] = {Journal, [](JournalBooks& b) {
                                ChequePosting p;
                                p.cheque = b.scalar("select rowid from 支票管理").toLongLong();
                                p.unit = St.UnitName;
                                p.account = kBank;
                                p.date = St.OperationDate;
                                p.summary = "旧支票";
                                p.amount = 55.5;
                                QCOMPARE(int(PostCheque(p).outcome), int(PostingOutcome::Posted));
                            }, "旧支票"};
    c["结帐 → 日记帐"] = {Journal, [](JournalBooks&) { MarkMonthClosed(2004, 3, true); }, "结帐=1,1"};
    c["新增帐户 → 日记帐"] = {Journal, [](JournalBooks&) { AddAccount(St.UnitName, {"农行", "人民币", "", "银行"}); },
                             "农行"};
    c["帐户更名 → 日记帐"] = {Journal, [](JournalBooks& b) {
                                ChangeAccount(St.UnitName, AccountRowid(St.UnitName, kBank), {"工商银行", "人民币", "", "基本户"});
                                Q_UNUSED(b);
                            }, "工商银行"};
    c["帐户更名 → 资金日报"] = {DailyFunds, [](JournalBooks&) {
                                  ChangeAccount(St.UnitName, AccountRowid(St.UnitName, kBank), {"工商银行", "人民币", "", "基本户"});
                              }, "工商银行"};
    c["删除帐户 → 资金日报"] = {DailyFunds, [](JournalBooks&) { DeleteAccount(St.UnitName, kBank); }, kBank, true};
    c["支票 → 支票管理"] = {Cheques, [](JournalBooks&) {
                              ChequeRow cheque;
                              cheque.number = 2;
                              cheque.status = "未到帐";
                              cheque.summary = "新支票";
                              cheque.amountCents = 1250;
                              WriteCheque(-1, cheque, St.UnitName, St.OperationDate);
                          }, "新支票"};
    c["导入对帐单 → 银行对帐"] = {Matching, [](JournalBooks&) {
                                   StatementLine l;
                                   l.sourceRow = 1;
                                   l.date = QDate(2004, 3, 9);
                                   l.summary = "利息";
                                   l.receivedCents = 7;
                                   ImportStatementLines(St.UnitName, kBank, {l});
                               }, "利息"};
    c["自动对帐 → 银行对帐"] = {Matching, [](JournalBooks&) { MatchMonth(St.UnitName, kBank, 2004, 3, 5); }, "pairs=2|"};
    c["手工对上 → 银行对帐"] = {Matching, [](JournalBooks&) {
                                 const MonthMatching m = LoadMonth(St.UnitName, kBank, 2004, 3);
                                 QVERIFY(MatchByHand(St.UnitName, kBank, m.statement.at(1), m.journal.at(1)));
                             }, "pairs=1|"};
    c["生成调节表 → 余额调节表"] = {Reconciliation, [](JournalBooks&) {
                                     QVERIFY(WriteReconciliationItems(St.UnitName, kBank, 2004, 3,
                                                                      FiguresOf(LoadMonth(St.UnitName, kBank, 2004, 3))));
                                 }, "800.00"};
    c["调节表项目 → 余额调节表"] = {Reconciliation, [](JournalBooks&) {
                                     ItemRow item;
                                     item.number = 1;
                                     item.book = MakeItemSide(BookItemCaptions(), AddItem, 4.56);
                                     item.bank = MakeItemSide(BankItemCaptions(), EmptyItem, 0);
                                     WriteItem(*DataModule1->ZhangCeTiaoJieBiao, -1, item, St.UnitName, kBank, 2004, 3);
                                 }, "4.56"};
    c["单位更名 → 单位设置"] = {Units, [](JournalBooks& b) {
                                 saveInEditor<UnitEditor>(b.scalar("select rowid from 单位设置").toLongLong(), {{1, "绿石工作组"}});
                             }, "绿石工作组"};
    c["凭证分类 → 凭证分类"] = {Categories, [](JournalBooks&) { saveInEditor<CategoryEditor>(-1, {{0, "2"}, {1, "付款凭证"}}); },
                             "付款凭证"};
    c["结算方式 → 结算方式"] = {Methods, [](JournalBooks& b) {
                                 saveInEditor<MethodEditor>(b.scalar("select rowid from 结算方式").toLongLong(), {{1, "转帐支票"}});
                             }, "转帐支票"};
    c["操作员 → 操作员"] = {Operators, [](JournalBooks&) {
                              OperatorEditor editor(nullptr);
                              Person person;
                              person.steps << [&] {
                                  editor.nameEdit->setText("新出纳");
                                  editor.okButton->click();
                                  editor.reject();  // the editor stays open for the next one
                              };
                              editor.openNew();
                          }, "新出纳"};
    return c;
}

// What the window of a kind shows, read while it is open.
QString shownIn(Window kind, QWidget* w)
{
    switch (kind) {
    case Journal: {
        auto* journal = static_cast<JournalWindow*>(w);
        QStringList tabs;
        for (int i = 0; i < journal->accountTabs->count(); ++i)
            tabs << journal->accountTabs->tabText(i);
        // The closing mark is no column of the grid: the rows the window holds carry it.
        const Dataset& rows = *DataModule1->ZhangCe;
        QStringList closed;
        for (int i = 0; i < rows.recordCount(); ++i)
            closed << rows.valueAt(i, rows.fieldIndex("结帐")).toString();
        return tabs.join('|') + "||" + cellsOf(journal->monthGrid->model()) + "||结帐=" + closed.join(',');
    }
    case DailyFunds:
        return cellsOf(static_cast<DailyFundsWindow*>(w)->linesGrid->model());
    case Matching: {
        auto* m = static_cast<StatementMatchingWindow*>(w);
        return QStringLiteral("pairs=%1||").arg(m->pairsView->rowCount()) + cellsOf(m->pairsView->model()) + "||" + cellsOf(m->statementView->model()) + "||"
               + cellsOf(m->journalView->model()) + "||" + m->balanceBox->text();
    }
    case Reconciliation:
        return cellsOf(static_cast<ReconciliationStatement*>(w)->itemGrid->model());
    default:
        return cellsOf(static_cast<ListWindow*>(w)->grid()->model());
    }
}

}  // namespace

class TestBooksWritten : public QObject {
    Q_OBJECT
private slots:
    void windowsFollowEveryWriter_data();
    void windowsFollowEveryWriter();
    void oneNoticeOfWhatWasWritten();
    void refusedWritesTellNothing();
    void editorsOpenTheRowTheyAreGiven_data();
    void editorsOpenTheRowTheyAreGiven();
};

void TestBooksWritten::windowsFollowEveryWriter_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : cases().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestBooksWritten::windowsFollowEveryWriter()
{
    QFETCH(QString, name);
    const Case c = cases().value(name);
    JournalBooks books;
    fillBooks(books);
    QSignalSpy told(&Announce(), &Announcements::booksWritten);
    QString before, after;
    auto writeWhileOpen = [&](QWidget* window) {
        before = shownIn(c.window, window);
        c.write(books);
        after = shownIn(c.window, window);
    };
    switch (c.window) {
    case Journal:
        writeWhileOpen(books.openJournal());
        break;
    case DailyFunds: {
        DailyFundsWindow window(QDate(2004, 3, 1), QDate(2004, 3, 31));
        writeWhileOpen(&window);
        break;
    }
    case Matching: {
        StatementMatchingWindow window;
        Person person;
        person.steps << [&] { writeWhileOpen(&window); };
        window.OpenFor(kBank);
        break;
    }
    case Reconciliation: {
        ReconciliationStatement window;
        Person person;
        person.steps << [&] { writeWhileOpen(&window); };
        window.OpenFor(kBank);
        break;
    }
    case Cheques: {
        ChequeRegister window;
        writeWhileOpen(&window);
        break;
    }
    case Units: {
        UnitList window;
        writeWhileOpen(&window);
        break;
    }
    case Categories: {
        CategoryList window;
        writeWhileOpen(&window);
        break;
    }
    case Methods: {
        MethodList window;
        writeWhileOpen(&window);
        break;
    }
    case Operators: {
        OperatorList window;
        writeWhileOpen(&window);
        break;
    }
    }
    QVERIFY2(!told.isEmpty(), "the writer announced nothing");
    QVERIFY2(before != after, qPrintable(after));
    QVERIFY2(before.contains(c.shows) == c.gone, qPrintable(before));
    QVERIFY2(after.contains(c.shows) != c.gone, qPrintable(after));
}

// The withdrawal's pair is one write: one notice naming both accounts, the
// month and both rows.
void TestBooksWritten::oneNoticeOfWhatWasWritten()
{
    JournalBooks books;
    fillBooks(books);
    QSignalSpy told(&Announce(), &Announcements::booksWritten);
    const AddedEntry added = AddJournalEntry(rowOn10th(kBank, 3, 0, 5000), CashAccountOf(St.UnitName));
    QCOMPARE(told.size(), 1);
    const BooksWritten notice = told.at(0).at(0).value<BooksWritten>();
    QCOMPARE(notice.tables, QStringList{"日记帐"});
    QCOMPARE(notice.unit, St.UnitName);
    QCOMPARE(notice.accounts, (QStringList{kBank, kCash}));
    QCOMPARE(notice.months, (QList<BookMonth>{{2004, 3}}));
    const qint64 receipt = books.scalar("select rowid from 日记帐 where 科目名称 = ? and 借方 = 50", {kCash}).toLongLong();
    QCOMPARE(notice.rows, (QList<qint64>{added.rowid, receipt}));
}

// Each write refused, or rolled back with a write inside it committed:
// nothing is told, and the open windows show what they showed.
void TestBooksWritten::refusedWritesTellNothing()
{
    JournalBooks books;
    fillBooks(books);
    JournalWindow* journal = books.openJournal();
    DailyFundsWindow funds(QDate(2004, 3, 1), QDate(2004, 3, 31));
    const QString journalBefore = shownIn(Journal, journal), fundsBefore = shownIn(DailyFunds, &funds);
    QSignalSpy told(&Announce(), &Announcements::booksWritten);
    const QList<std::pair<const char*, std::function<void()>>> refused{
        {"余额为负数", [] { AddJournalEntry(rowOn10th(kBank, 3, 0, 100000), std::nullopt); }},
        {"插入的凭证编号超出范围", [] { InsertJournalEntry(rowOn10th(kBank, 9, 100, 0)); }},
        {"数据库拒绝更名", [&] {
             books.breakWrites("no_rename", "日记帐", "update", "不许改名");
             ChangeAccount(St.UnitName, AccountRowid(St.UnitName, kBank), {"工商银行", "人民币", "", "基本户"});
         }},
        {"外层没有提交", [] {
             BooksWrite outer({{"日记帐"}, St.UnitName, {kBank}, {}, {}});
             AppendEntry(rowOn10th(kBank, 3, 100, 0), std::nullopt);  // committed inside, lost with the outer
         }},
    };
    for (const auto& [why, write] : refused) {
        try {
            write();
        } catch (const DbError&) {
        }
        QVERIFY2(told.isEmpty(), why);
    }
    books.mendWrites("no_rename", "日记帐");
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 3);
    // Refused without throwing: the cheque's month closed, a hand match of a line matched meanwhile.
    books.exec("update 日记帐 set 结帐 = 1");
    ChequePosting p;
    p.cheque = books.scalar("select rowid from 支票管理").toLongLong();
    p.unit = St.UnitName;
    p.account = kBank;
    p.date = St.OperationDate;
    p.amount = 55.5;
    QCOMPARE(int(PostCheque(p).outcome), int(PostingOutcome::MonthClosed));
    books.exec("update 日记帐 set 结帐 = 0");
    const MonthMatching m = LoadMonth(St.UnitName, kBank, 2004, 3);
    books.exec("update 银行对帐单 set 日记帐行 = ? where rowid = ?", {m.journal.at(0).rowid, m.statement.at(1).rowid});
    QVERIFY(!MatchByHand(St.UnitName, kBank, m.statement.at(1), m.journal.at(1)));
    QVERIFY(told.isEmpty());
    QCOMPARE(shownIn(Journal, journal), journalBefore);
    QCOMPARE(shownIn(DailyFunds, &funds), fundsBefore);
}

// Each editor opened on the second of two rows while its list stands on the
// first: it shows the second, and 确定 saves over the second only.
struct EditorCase {
    const char* table;
    const char* column;            // what the editor shows and the case changes
    Dataset* (*list)();            // the list whose cursor stands on the first row
    std::function<void(qint64 rowId, const QString& typed, QString* shown)> edit;  // opens, reads the field, types, 确定
};

void TestBooksWritten::editorsOpenTheRowTheyAreGiven_data()
{
    QTest::addColumn<int>("editor");
    int i = 0;
    for (const char* name : {"记帐", "帐户", "支票", "调节表项目", "凭证分类", "操作员"})
        QTest::newRow(name) << i++;
}

void TestBooksWritten::editorsOpenTheRowTheyAreGiven()
{
    QFETCH(int, editor);
    JournalBooks books;
    fillBooks(books);
    books.exec("update 日记帐 set 摘要 = '第' || 凭证编号 || '笔'");
    books.exec("insert into 支票管理 (编号, 分类, 单位名称, 摘要, 金额, 票据帐号, 票据单位, 票据行, 备注, 收票日期)"
               " values (2, '未入帐', ?, '第二张', 77.7, '', '', '', '', '2004-03-15')",
               {St.UnitName});
    books.exec("insert into 凭证分类 (编号, 分类名称, 备注) values (2, '付款凭证', '')");
    books.exec("insert into 密码管理 (操作员, 密码, 密码管理使用) values ('第二位', '', 1)");
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    items.setSql("select * from 银行余额调节表 order by 项目编号");
    items.open();
    ItemRow item;
    item.book = MakeItemSide(BookItemCaptions(), AddItem, 1.11);
    item.bank = MakeItemSide(BankItemCaptions(), EmptyItem, 0);
    for (int number : {1, 2}) {
        item.number = number;
        item.book.total = number * 1.11;
        item.book.amountText = QString::number(number * 1.11, 'f', 2);
        WriteItem(items, -1, item, St.UnitName, kBank, 2004, 3);
    }
    items.reopen();
    DataModule1->ZhangCe->setSql("select * from 日记帐 where 科目名称 = '工行' order by 凭证编号");
    DataModule1->ZhangCe->open();
    DataModule1->ZhangCeC->setSql("select * from 日记帐菜单 order by rowid");
    DataModule1->ZhangCeC->open();
    DataModule1->SetZhiPiao->setSql("select * from 支票管理 order by 编号");
    DataModule1->SetZhiPiao->open();
    DataModule1->SetFenLei->reopen();
    DataModule1->SetPassword->reopen();

    auto typeIn = [](EditX* field, const QString& typed, QString* shown) {
        *shown = field->text();
        field->setText(typed);
    };
    const QList<EditorCase> editors{
        {"日记帐", "摘要", [] { return DataModule1->ZhangCe; }, [&](qint64 id, const QString& typed, QString* shown) {
             EntryEditor e;
             Person person;
             person.steps << [&] {
                 typeIn(e.summaryEdit, typed, shown);
                 e.okButton->click();
             };
             e.openChange(id, kBank);
         }},
        {"日记帐菜单", "科目名称", [] { return DataModule1->ZhangCeC; }, [&](qint64 id, const QString& typed, QString* shown) {
             AccountEditor e;
             Person person;
             person.steps << [&] {
                 typeIn(e.nameEdit, typed, shown);
                 e.okButton->click();
             };
             e.openChange(id, QString());
         }},
        {"支票管理", "摘要", [] { return DataModule1->SetZhiPiao; }, [&](qint64 id, const QString& typed, QString* shown) {
             ChequeEditor e;
             Person person;
             person.steps << [&] {
                 typeIn(e.summaryEdit, typed, shown);
                 e.okButton->click();
             };
             e.openChange(id, "未入帐");
         }},
        {"银行余额调节表", "企业金额", [] { return DataModule1->ZhangCeTiaoJieBiao; },
         [&](qint64 id, const QString& typed, QString* shown) {
             ItemEditor e;
             Person person;
             person.steps << [&] {
                 typeIn(e.unitAmountEdit, typed, shown);
                 e.okButton->click();
             };
             e.openChange(id);
         }},
        {"凭证分类", "分类名称", [] { return DataModule1->SetFenLei; }, [&](qint64 id, const QString& typed, QString* shown) {
             CategoryEditor e(nullptr);
             Person person;
             person.steps << [&] {
                 typeIn(e.Edits[1], typed, shown);
                 e.okButton->click();
             };
             e.openChange(id);
         }},
        {"密码管理", "操作员", [] { return DataModule1->SetPassword; }, [&](qint64 id, const QString& typed, QString* shown) {
             OperatorEditor e;
             Person person;
             person.steps << [&] {
                 typeIn(e.nameEdit, typed, shown);
                 e.okButton->click();
             };
             e.openChange(id);
         }},
    };
    const EditorCase& c = editors.at(editor);
    const QString table = QString::fromUtf8(c.table), column = QString::fromUtf8(c.column);
    const QList<qint64> ids = [&] {
        QList<qint64> found;
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        q.exec(QStringLiteral("select rowid from %1 order by rowid").arg(table));
        while (q.next())
            found << q.value(0).toLongLong();
        return found;
    }();
    QVERIFY(ids.size() >= 2);
    auto stored = [&](qint64 id) {
        return books.scalar(QStringLiteral("select %1 from %2 where rowid = ?").arg(column, table), {id}).toString();
    };
    const QString firstBefore = stored(ids.at(0)), second = stored(ids.at(1));
    QVERIFY(c.list()->gotoBookmark({ids.at(0), 0}));  // the list stands on the first row
    const QString typed = table == "银行余额调节表" ? QStringLiteral("9.99") : QStringLiteral("改过");
    QString shown;
    c.edit(ids.at(1), typed, &shown);
    QCOMPARE(shown.remove(','), QString(second).remove(','));
    QCOMPARE(stored(ids.at(1)), typed);
    QCOMPARE(stored(ids.at(0)), firstBefore);
}

QTEST_MAIN(TestBooksWritten)
#include "tst_books_written.moc"
