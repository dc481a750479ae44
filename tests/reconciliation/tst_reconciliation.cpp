// The bank balance reconciliation statement: opened from the journal on the
// current bank account and month, items added, changed and deleted through
// the item editor, and the printed statement with its adjusted balances.

#include "JournalFixture.h"
#include "Person.h"
#include "PrintedPages.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/ListWindow.h"
#include "journal/JournalWindow.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "reconciliation/ReconciliationStatement.h"
#include "reconciliation/ItemEditor.h"
#include "reconciliation/StatementReport.h"
#include "shell/Startup.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kUnit = QStringLiteral("青石工作组");

// One item line as a cashier keys it: the kind picked on each side (3 = the
// empty entry) and the amounts typed.
struct Keyed {
    int bookKind;
    QString bookAmount;
    int bankKind;
    QString bankAmount;
};

// The person at the statement, with its moves as steps: 新增 pressed, and
// items keyed into the item editor, which is then cancelled. The dialogs are
// told apart by their titles (`titles`).
class Cashier : public Person {
public:
    // At the item editor: keys the items, pressing 确定 after each, then
    // runs `then` and leaves the editor as 取消 would.
    void keys(QList<Keyed> items, std::function<void()> then = {})
    {
        steps << [items, then](QDialog*) {
            for (const Keyed& k : items) {
                The<ItemEditor>()->unitSideBox->setCurrentIndex(k.bookKind);
                The<ItemEditor>()->unitAmountEdit->setText(k.bookAmount);
                The<ItemEditor>()->bankSideBox->setCurrentIndex(k.bankKind);
                The<ItemEditor>()->bankAmountEdit->setText(k.bankAmount);
                The<ItemEditor>()->okButton->click();
            }
            if (then)
                then();
        };
    }
    // At the statement: presses 新增 (the editor's step follows).
    void add() { steps << [](QDialog*) { click("新增"); }; }
    static void click(const QString& caption)
    {
        for (QPushButton* b : The<ReconciliationStatement>()->Buttons)
            if (b->text() == caption)
                b->click();
    }
};

class Statement : public JournalBooks {
public:
    Statement()
    {
        addAccount("现金", "现金");
        addAccount("工行", "银行");
        addAccount("农行", "银行");
    }
    // The statement on these books, as the journal's 调节表 opens it.
    std::unique_ptr<ReconciliationStatement> statement = std::make_unique<ReconciliationStatement>();
    // An item stored as the editor stores it.
    void item(int number, const QString& account = "工行", int month = 3, const QString& unit = kUnit)
    {
        exec("insert into 银行余额调节表 (项目编号, 企业项目, 企业金额, 企业合计, 企业项目编号, 银行项目, 银行金额,"
             " 银行合计, 银行项目编号, 单位名称, 科目名称, 年, 月) values (?, '企业银行存款日记账余额', '100.00', 100, 0,"
             " '', '', 0, 3, ?, ?, 2004, ?)",
             {number, unit, account, month});
    }
    QList<int> numbers()
    {
        QList<int> n;
        Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
        for (int i = 0; i < items.recordCount(); ++i)
            n << items.valueAt(i, items.fieldIndex("项目编号")).toInt();
        return n;
    }
    QVariantMap stored(int number)
    {
        QVariantMap row;
        for (const char* c : {"企业项目", "企业金额", "企业合计", "企业项目编号", "银行项目", "银行金额", "银行合计",
                              "银行项目编号"})
            row[c] = scalar(QString("select %1 from 银行余额调节表 where 项目编号 = ?").arg(c), {number});
        return row;
    }
};

}  // namespace

class TestReconciliation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }  // the report's 宋体, whose text copies out intact
    void theJournalOpensTheStatementOfItsAccountAndMonth();
    void itemsAreNumberedOnAndGapsStay();
    void eachSideStoresItsKindSignAndFormat_data();
    void eachSideStoresItsKindSignAndFormat();
    void changingAnItemShowsItsAmountAndKeepsItsNumber();
    void anEmptyStatementRefusesChangeDeleteAndPrint();
    void aRefusedSaveKeepsTheDialogAndTheNumber();
    void theStatementPrintsItsAdjustedBalances_data();
    void theStatementPrintsItsAdjustedBalances();
    void columnWidthsAreKept();
};

// ---------------------------------------------------------------------------

void TestReconciliation::theJournalOpensTheStatementOfItsAccountAndMonth()
{
    Statement books;
    books.item(1);
    books.item(2);
    books.item(3, "农行");
    books.item(4, "工行", 4);
    books.item(5, "工行", 3, "别的单位");
    JournalWindow* journal = books.openJournal();
    journal->accountTabs->setCurrentIndex(1);  // 工行
    Cashier cashier;
    QList<int> seen;
    QString count;
    QString account;
    int columns = 0;
    QList<bool> hidden;
    cashier.steps << [&](QDialog* d) {
        auto* statement = qobject_cast<ReconciliationStatement*>(d);
        seen = books.numbers();
        count = statement->CountBox->text();
        account = statement->account();
        columns = statement->itemGrid->columnCount();
        for (int c = 0; c < 5; ++c)
            hidden << statement->itemGrid->isColumnHidden(c);
    };

    journal->buttonClicked(ListCommand::Statement);
    QCOMPARE(cashier.titles, QStringList{"工行余额调节表"});
    QCOMPARE(account, QStringLiteral("工行"));
    QCOMPARE(seen, (QList<int>{1, 2}));
    QCOMPARE(count, QStringLiteral("2"));
    QCOMPARE(columns, 5);
    QCOMPARE(hidden, QList<bool>(5, false));

    // Another operation month shows that month's statement.
    SetOperationDate(QDate(2004, 4, 2));
    journal->accountChosen();
    cashier.steps << [&](QDialog*) { seen = books.numbers(); };
    journal->buttonClicked(ListCommand::Statement);
    QCOMPARE(seen, QList<int>{4});
}

void TestReconciliation::itemsAreNumberedOnAndGapsStay()
{
    Statement books;
    Cashier cashier;
    QStringList numbersShown, numbersSpoken;
    cashier.add();
    cashier.keys({{0, "100", 3, ""}, {1, "20", 3, ""}, {3, "", 0, "120"}}, [&] {
        numbersShown << The<ItemEditor>()->NumberBox->text();
        // A screen reader hears the number too, not only the box's name.
        const Spoken spoken = SpokenOf(The<ItemEditor>()->NumberBox);
        numbersSpoken << spoken.name + ':' + spoken.value + ':' + spoken.description;
    });
    books.statement->OpenFor("工行");
    QCOMPARE(cashier.titles, (QStringList{"工行余额调节表", "新增"}));
    QCOMPARE(numbersShown, QStringList{"4"});
    QCOMPARE(numbersSpoken, QStringList{"凭证编号:4:4"});
    QCOMPARE(books.numbers(), (QList<int>{1, 2, 3}));
    QCOMPARE(books.statement->CountBox->text(), QStringLiteral("3"));

    // Declining the question keeps item 2; yes deletes it and nothing is renumbered.
    cashier.answers = {IDNO, IDYES};
    cashier.steps << [](QDialog*) {
        DataModule1->ZhangCeTiaoJieBiao->moveTo(1);  // item 2
        Cashier::click("删除");
        Cashier::click("删除");
        Cashier::click("新增");
    };
    cashier.keys({{1, "5", 3, ""}});
    books.statement->OpenFor("工行");
    QCOMPARE(cashier.texts(), (QStringList{"请问是否要删除？", "请问是否要删除？"}));
    QCOMPARE(cashier.messages[0].title, QStringLiteral("工行余额调节表"));
    QCOMPARE(cashier.messages[0].flags, int(MB_YESNO | MB_ICONQUESTION));
    QCOMPARE(books.numbers(), (QList<int>{1, 3, 4}));

    // Each account and month counts on its own.
    cashier.add();
    cashier.keys({{0, "1", 3, ""}});
    books.statement->OpenFor("农行");
    QCOMPARE(books.numbers(), QList<int>{1});
}

void TestReconciliation::eachSideStoresItsKindSignAndFormat_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<double>("total");

    QTest::newRow("balance") << 0 << "1234567.89" << "1,234,567.89" << 1234567.89;
    QTest::newRow("加") << 1 << "0.5" << "0.50" << 0.5;
    QTest::newRow("减 500") << 2 << "500" << "500.00" << -500.0;
    QTest::newRow("largest amount") << 2 << "9999999999999.99" << "9,999,999,999,999.99" << -9999999999999.99;
    QTest::newRow("nothing typed") << 1 << "" << "0.00" << 0.0;
    QTest::newRow("empty kind ignores the amount") << 3 << "300" << "" << 0.0;
}

void TestReconciliation::eachSideStoresItsKindSignAndFormat()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, amountText);
    QFETCH(double, total);
    const QStringList book = {"企业银行存款日记账余额", "加：银行已收、企业未收款", "减：银行已付，企业未付款", ""};
    const QStringList bank = {"银行对账单余额", "加：企业已收、银行未收款", "减：企业已付、银行未付款", ""};

    Statement books;
    Cashier cashier;
    cashier.add();
    // The same kind on both sides, in two items: once on the book side, once on the bank side.
    cashier.keys({{kind, typed, 3, "7"}, {3, "7", kind, typed}});
    books.statement->OpenFor("工行");

    const QVariantMap first = books.stored(1), second = books.stored(2);
    QCOMPARE(first["企业项目"].toString(), book[kind]);
    QCOMPARE(first["企业金额"].toString(), amountText);
    QCOMPARE(first["企业合计"].toDouble(), total);
    QCOMPARE(first["企业项目编号"].toInt(), kind);
    QCOMPARE(first["银行项目"].toString(), QString());
    QCOMPARE(first["银行金额"].toString(), QString());
    QCOMPARE(first["银行合计"].toDouble(), 0.0);
    QCOMPARE(second["银行项目"].toString(), bank[kind]);
    QCOMPARE(second["银行金额"].toString(), amountText);
    QCOMPARE(second["银行合计"].toDouble(), total);
    QCOMPARE(second["银行项目编号"].toInt(), kind);
    QCOMPARE(second["企业项目编号"].toInt(), 3);
    QCOMPARE(books.scalar("select count(*) from 银行余额调节表 where 单位名称 = ? and 科目名称 = '工行' and 年 = 2004"
                          " and 月 = 3", {kUnit}).toInt(), 2);
}

void TestReconciliation::changingAnItemShowsItsAmountAndKeepsItsNumber()
{
    Statement books;
    Cashier cashier;
    cashier.add();
    cashier.keys({{0, "100", 0, "90"}, {2, "1234.5", 1, "0.05"}});
    books.statement->OpenFor("工行");

    QStringList shownInEditor;
    cashier.steps << [](QDialog*) {
        DataModule1->ZhangCeTiaoJieBiao->last();
        Cashier::click("更改");
    };
    cashier.steps << [&](QDialog*) {
        shownInEditor << The<ItemEditor>()->NumberBox->text() << QString::number(The<ItemEditor>()->unitSideBox->currentIndex())
                      << The<ItemEditor>()->unitAmountEdit->text() << QString::number(The<ItemEditor>()->bankSideBox->currentIndex())
                      << The<ItemEditor>()->bankAmountEdit->text();
        The<ItemEditor>()->unitSideBox->setCurrentIndex(3);
        The<ItemEditor>()->bankSideBox->setCurrentIndex(3);
        QSignalSpy closed(The<ItemEditor>(), &QDialog::finished);
        The<ItemEditor>()->okButton->click();
        QCOMPARE(closed.size(), 1);
    };
    books.statement->OpenFor("工行");

    QCOMPARE(shownInEditor, (QStringList{"2", "2", "1234.5", "1", "0.05"}));
    QCOMPARE(books.numbers(), (QList<int>{1, 2}));
    const QVariantMap item = books.stored(2);
    QCOMPARE(item["企业项目"].toString(), QString());
    QCOMPARE(item["企业金额"].toString(), QString());
    QCOMPARE(item["企业合计"].toDouble(), 0.0);
    QCOMPARE(item["银行合计"].toDouble(), 0.0);
    QCOMPARE(books.stored(1)["企业合计"].toDouble(), 100.0);
}

void TestReconciliation::anEmptyStatementRefusesChangeDeleteAndPrint()
{
    Statement books;
    books.item(1, "农行");
    Cashier cashier;
    cashier.steps << [&](QDialog*) {
        for (int i = 1; i < 4; ++i)
            books.statement->Buttons[i]->click();
    };
    books.statement->OpenFor("工行");
    QCOMPARE(cashier.texts(), (QStringList{"没有资料可以更改！", "没有资料可以删除！", "没有资料，不能打印！"}));
    for (const ShownMessage& m : cashier.messages) {
        QCOMPARE(m.title, QStringLiteral("工行余额调节表"));
        QCOMPARE(m.flags, int(MB_ICONEXCLAMATION));
    }
    QCOMPARE(cashier.beeps, 3);
    QCOMPARE(cashier.titles, QStringList{"工行余额调节表"});  // no editor
    QCOMPARE(cashier.previews, 0);
    QCOMPARE(books.scalar("select count(*) from 银行余额调节表").toInt(), 1);
}

void TestReconciliation::aRefusedSaveKeepsTheDialogAndTheNumber()
{
    Statement books;
    books.item(1);
    books.breakWrites("full", "银行余额调节表", "insert", "磁盘已满", "new.项目编号 = 2");
    Cashier cashier;
    bool stayedOpen = false;
    QString number;
    cashier.add();
    cashier.steps << [&](QDialog*) {
        QSignalSpy closed(The<ItemEditor>(), &QDialog::finished);
        The<ItemEditor>()->unitSideBox->setCurrentIndex(1);
        The<ItemEditor>()->unitAmountEdit->setText("20");
        The<ItemEditor>()->okButton->click();
        stayedOpen = closed.isEmpty();
        number = The<ItemEditor>()->NumberBox->text();
    };
    books.statement->OpenFor("工行");

    QCOMPARE(cashier.messages.size(), 1);
    QVERIFY(cashier.messages[0].text.contains("磁盘已满"));
    QVERIFY(stayedOpen);
    QCOMPARE(number, QStringLiteral("2"));
    QCOMPARE(books.numbers(), QList<int>{1});
    QCOMPARE(DataModule1->ZhangCeTiaoJieBiao->state(), Dataset::State::Browse);
}

void TestReconciliation::theStatementPrintsItsAdjustedBalances_data()
{
    QTest::addColumn<QList<Keyed>>("items");
    QTest::addColumn<QString>("bookSum");
    QTest::addColumn<QString>("bankSum");
    QTest::addColumn<QStringList>("firstLine");

    QTest::newRow("both sides agree") << QList<Keyed>{{0, "10000", 0, "11000"}, {1, "2000", 1, "500"}, {2, "500", 3, ""}}
                                      << "11,500.00" << "11,500.00"
                                      << QStringList{"企业银行存款日记账余额", "10,000.00", "银行对账单余额", "11,000.00"};
    QTest::newRow("bank side only") << QList<Keyed>{{3, "", 0, "800.5"}, {3, "9", 2, "0.5"}} << "0.00" << "800.00"
                                    << QStringList{"银行对账单余额", "800.50"};
    // 10^16 - 10 cents: beyond what a double holds to the cent, and far wider than 34.1 mm at 11 pt.
    QList<Keyed> largest{{0, "9999999999999.99", 0, "9999999999999.99"}};
    for (int i = 0; i < 9; ++i)
        largest << Keyed{1, "9999999999999.99", 1, "9999999999999.99"};
    QTest::newRow("ten of the largest amounts") << largest << "99,999,999,999,999.90" << "99,999,999,999,999.90"
                                                << QStringList{"企业银行存款日记账余额", "9,999,999,999,999.99",
                                                               "银行对账单余额", "9,999,999,999,999.99"};
}

void TestReconciliation::theStatementPrintsItsAdjustedBalances()
{
    REQUIRE_PDFTOTEXT();
    QFETCH(QList<Keyed>, items);
    QFETCH(QString, bookSum);
    QFETCH(QString, bankSum);
    QFETCH(QStringList, firstLine);

    Statement books;
    QTemporaryDir dir;
    Cashier cashier;
    cashier.pdf = dir.filePath("statement.pdf");
    bool backAtFirst = false;
    cashier.steps << [&](QDialog*) {
        Cashier::click("新增");
        DataModule1->ZhangCeTiaoJieBiao->last();
        Cashier::click("打印");
        backAtFirst = DataModule1->ZhangCeTiaoJieBiao->recNo() == 0;
    };
    cashier.keys(items);
    books.statement->OpenFor("工行");

    QCOMPARE(cashier.previews, 1);
    QVERIFY(backAtFirst);
    QCOMPARE(cashier.pages().size(), 1);
    const PrintedPage& page = cashier.pages()[0];
    QVERIFY2(page.find("银行存款余额调节表"), qPrintable(page.text));
    QVERIFY(page.find("企业银行存款日记账项目"));
    QVERIFY(page.find("银行对账单项目"));
    // Line by line: titles at 20.6 mm, then the items, 7.14 mm each, then the sums.
    const double firstItem = 10 + 10.58 + 7.14;
    QCOMPARE(page.line(firstItem, firstItem + 7.14), firstLine);
    const double sums = firstItem + 7.14 * items.size();
    QCOMPARE(page.line(sums, sums + 7.67), (QStringList{"调节后的存款余额", bookSum, "调节后的存款余额", bankSum}));
    // Every amount stands inside its column, at least 0.5 mm clear of the rules on either side.
    const QStringList touching =
        AmountsTouchingRules(page, QRectF(0, 0, 210, 297), {10 + 0.5, 10 + 57.7, 10 + 93.7, 10 + 150.8, 10 + 187.9});
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QStringLiteral("; "))));

    // One ruled table: column rules unbroken from the titles' top rule to the
    // rule under the balances and no further, row rules from frame to frame.
    constexpr int dpi = 300;
    const QImage image = PageImage(cashier.pdf, 1, dpi);
    QVERIFY(!image.isNull());
    const double top = 10 + 10.58, bottom = sums + 6.3;
    for (double x : {0.5, 57.7, 93.7, 150.8, 187.9}) {
        const auto runs = InkAlong(image, dpi, Qt::Vertical, 10 + x, top - 0.8, bottom + 3);
        QVERIFY2(OneRun(runs, top - 0.1, bottom + 0.1), qPrintable(QStringLiteral("at %1: %2").arg(x).arg(Shown(runs))));
    }
    QList<double> rows = {top, top + 6.3};
    for (int line = 1; line <= items.size() + 1; ++line)
        rows << top + 7.14 * line + 6.3;
    for (double y : rows) {
        const auto runs = InkAlong(image, dpi, Qt::Horizontal, y, 0, 210);
        QVERIFY2(OneRun(runs, 10 + 0.5 - 0.1, 10 + 187.9 + 0.1),
                 qPrintable(QStringLiteral("at %1: %2").arg(y).arg(Shown(runs))));
    }
    // The page names no unit, account or month.
    QVERIFY(!page.text.contains("工行"));
    QVERIFY(!page.text.contains(kUnit));
}

void TestReconciliation::columnWidthsAreKept()
{
    Statement books;
    Cashier cashier;
    cashier.steps << [&](QDialog* d) {
        books.statement->itemGrid->setColumnWidth(1, 321);
        d->reject();
    };
    books.statement->OpenFor("工行");
    QCOMPARE(DataModule1->GetColumnWidth("银行余额调节表", 1).value_or(0), 321);
    cashier.steps << [](QDialog*) {};
    books.statement->OpenFor("工行");
    QCOMPARE(books.statement->itemGrid->columnWidth(1), 321);
}

QTEST_MAIN(TestReconciliation)
#include "tst_reconciliation.moc"
