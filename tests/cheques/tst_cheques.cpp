// The cheque register: its six tabs and the moves between them, the cheque
// editor with numbering and the payer directory, and the cheque search.

#include "DrawnTexts.h"
#include "JournalFixture.h"
#include "Person.h"
#include "cheques/Cheques.h"
#include "cheques/ChequeRegister.h"
#include "cheques/ChequeSearchDialog.h"
#include "cheques/ChequeEditor.h"
#include "cheques/PostingDialog.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "shell/OperationDateDialog.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace {

enum Tab { NotCredited, Credited, Returned, OwnDrawn, Issued, Void };

struct Cheque {
    int number = 1;
    QString summary = QStringLiteral("货款");
    double amount = 100;
    QString account = QStringLiteral("6222-01");
    QString payer = QStringLiteral("甲公司");
    QString bank = QStringLiteral("工行城东支行");
    QString received = QStringLiteral("2004-03-01");
    QVariant handled;  // NULL unless set
    QString status = QStringLiteral("未到帐");
    QString unit;      // the current unit unless set
};

class ChequeBooks : public JournalBooks {
public:
    ChequeBooks() = default;
    ~ChequeBooks() { m_register.reset(); }

    qint64 addCheque(const Cheque& c)
    {
        exec("insert into 支票管理 (编号, 摘要, 金额, 票据帐号, 票据单位, 票据行, 收票日期, 处理日期, 备注, 分类, 单位名称)"
             " values (?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)",
             {c.number, c.summary, c.amount, c.account, c.payer, c.bank, c.received, c.handled, c.status,
              c.unit.isEmpty() ? St.UnitName : c.unit});
        return scalar("select max(rowid) from 支票管理").toLongLong();
    }
    void addPayer(const QString& account, const QString& name, const QString& bank)
    {
        exec("insert into 支票 (帐号, 名称, 开户银行) values (?, ?, ?)", {account, name, bank});
        DataModule1->ZhiPiao->reopen();
    }
    QVariant column(qint64 rowid, const QString& name)
    {
        return scalar(QStringLiteral("select %1 from 支票管理 where rowid = ?").arg(name), {rowid});
    }
    int count(const QString& where = "true")
    {
        return scalar("select count(*) from 支票管理 where " + where).toInt();
    }
    QString directory()
    {
        return joined("select 帐号 || ':' || 名称 || ':' || 开户银行 from 支票 order by rowid", {}, ";");
    }
    // The register, created and shown (once), on the given tab.
    ChequeRegister* openRegister(int tab = NotCredited)
    {
        if (!m_register) {
            m_register = std::make_unique<ChequeRegister>();
            m_register->show();
            if (!QTest::qWaitForWindowExposed(m_register.get()))
                qWarning("register not exposed");
        }
        m_register->statusTabs->setCurrentIndex(tab);
        return m_register.get();
    }
    // The rowids of the cheques the register lists, in order.
    static QList<qint64> listed()
    {
        QList<qint64> ids;
        for (int r = 0; r < DataModule1->SetZhiPiao->recordCount(); ++r)
            ids << DataModule1->SetZhiPiao->rowidAt(r);
        return ids;
    }
    static void select(qint64 rowid) { QVERIFY(DataModule1->SetZhiPiao->gotoBookmark({rowid, 0})); }

private:
    std::unique_ptr<ChequeRegister> m_register;
};

// Fills the editor's six fields: the account number typed key by key, the
// rest set as an input method would.
void fillCheque(const QString& summary, const QString& amount, const QString& account, const QString& payer,
                const QString& bank, const QString& remark = QString())
{
    The<ChequeEditor>()->summaryEdit->setText(summary);
    The<ChequeEditor>()->amountEdit->clear();
    QTest::keyClicks(The<ChequeEditor>()->amountEdit, amount);
    The<ChequeEditor>()->payeeAccountEdit->clear();
    QTest::keyClicks(The<ChequeEditor>()->payeeAccountEdit, account);
    The<ChequeEditor>()->payeeUnitEdit->setText(payer);
    The<ChequeEditor>()->payeeBankEdit->setText(bank);
    The<ChequeEditor>()->remarkEdit->setText(remark);
}

const QString kToday = QStringLiteral("2004-03-15");

}  // namespace

class TestCheques : public QObject {
    Q_OBJECT
private slots:
    void tabsListTheirStatusNewestFirst();
    void moves_data();
    void moves();
    void movedBackAndForthTakesTheDateOfEachMove();
    void emptyTabOnlyBeeps_data();
    void emptyTabOnlyBeeps();
    void failedMoveKeepsTheStatus();
    void postingTakesTheCurrentCheque_data();
    void postingTakesTheCurrentCheque();
    void deletion_data();
    void deletion();
    void refreshFromOutsideKeepsTheTab();
    void tabControlFollowsTheWindow();

    void numberingPerUnit_data();
    void numberingPerUnit();
    void numberTakenMeanwhileGoesToTheNext();
    void changeSetsTheDates_data();
    void changeSetsTheDates();
    void payerDirectory();
    void failedSavesKeepWhatWasTyped();

    void search_data();
    void search();
    void searchRefusals();
    void searchKeepsItsWidths();
    void theLargestAmountShowsWhole();
};

// ---------------------------------------------------------------- register

void TestCheques::tabsListTheirStatusNewestFirst()
{
    ChequeBooks books;
    Cheque c;
    c.received = "2004-03-01";
    const qint64 older = books.addCheque(c);
    c.received = "2004-03-09";
    c.unit = "乙单位";  // every unit's cheques are listed, numbers repeat across units
    const qint64 newer = books.addCheque(c);
    c = Cheque{};
    c.status = "自开票";
    c.received = "2004-03-10";
    const qint64 undated = books.addCheque(c);  // moved back to 自开票: no handling date
    c.handled = "2004-02-01";
    const qint64 early = books.addCheque(c);
    c.handled = "2004-03-02";
    const qint64 late = books.addCheque(c);

    ChequeRegister* cheques = books.openRegister();
    QAbstractItemModelTester tester(cheques->chequeGrid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(cheques->windowTitle(), QStringLiteral("支票管理"));
    QCOMPARE(cheques->size(), QSize(688, 446));
    QCOMPARE(The<ChequeRegister>(), cheques);

    struct Expected {
        QString caption, left, right;
        bool posting;
    };
    const Expected tabs[6] = {{"未到帐", "过渡已到帐", "过渡退票", true},   {"已到帐", "过渡未到帐", "过渡退票", true},
                              {"退票", "过渡未到帐", "过渡已到帐", false}, {"自开票", "过渡已出票", "过渡作废", true},
                              {"已出票", "过渡自开票", "过渡作废", true},   {"作废", "过渡自开票", "过渡已出票", false}};
    QCOMPARE(cheques->statusTabs->count(), 6);
    for (int t = 0; t < 6; ++t) {
        cheques->statusTabs->setCurrentIndex(t);
        QCOMPARE(cheques->statusTabs->tabText(t), tabs[t].caption);
        QCOMPARE(cheques->moveLeftButton->text(), tabs[t].left);
        QCOMPARE(cheques->moveRightButton->text(), tabs[t].right);
        QCOMPARE(cheques->postButton->isVisible(), tabs[t].posting);
        QVERIFY(cheques->searchButton->isVisible());
    }

    cheques->statusTabs->setCurrentIndex(NotCredited);
    QCOMPARE(ChequeBooks::listed(), QList<qint64>({newer, older}));
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("2"));
    QCOMPARE(cheques->chequeGrid->columnCount(), 9);
    for (int c = 0; c < 9; ++c)
        QVERIFY(!cheques->chequeGrid->isColumnHidden(c));
    for (int c = 0; c < 9; ++c)
        QVERIFY(cheques->chequeGrid->columnReadOnly(c));
    QCOMPARE(cheques->chequeGrid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("摘要"));
    QCOMPARE(cheques->chequeGrid->columnWidth(1), 180);

    cheques->statusTabs->setCurrentIndex(OwnDrawn);
    QCOMPARE(ChequeBooks::listed(), QList<qint64>({late, early, undated}));
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("3"));
    cheques->statusTabs->setCurrentIndex(Void);
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("0"));
}

void TestCheques::moves_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("dated");
    QTest::newRow("未到帐 → 已到帐") << int(NotCredited) << "过渡已到帐" << int(Credited) << true;
    QTest::newRow("未到帐 → 退票") << int(NotCredited) << "过渡退票" << int(Returned) << true;
    QTest::newRow("已到帐 → 未到帐") << int(Credited) << "过渡未到帐" << int(NotCredited) << false;
    QTest::newRow("已到帐 → 退票") << int(Credited) << "过渡退票" << int(Returned) << true;
    QTest::newRow("退票 → 未到帐") << int(Returned) << "过渡未到帐" << int(NotCredited) << false;
    QTest::newRow("退票 → 已到帐") << int(Returned) << "过渡已到帐" << int(Credited) << true;
    QTest::newRow("自开票 → 已出票") << int(OwnDrawn) << "过渡已出票" << int(Issued) << true;
    QTest::newRow("自开票 → 作废") << int(OwnDrawn) << "过渡作废" << int(Void) << true;
    QTest::newRow("已出票 → 自开票") << int(Issued) << "过渡自开票" << int(OwnDrawn) << false;
    QTest::newRow("已出票 → 作废") << int(Issued) << "过渡作废" << int(Void) << true;
    QTest::newRow("作废 → 自开票") << int(Void) << "过渡自开票" << int(OwnDrawn) << false;
    QTest::newRow("作废 → 已出票") << int(Void) << "过渡已出票" << int(Issued) << true;
}

void TestCheques::moves()
{
    QFETCH(int, from);
    QFETCH(QString, button);
    QFETCH(int, to);
    QFETCH(bool, dated);
    ChequeBooks books;
    const QString source = ChequeStatusAt(from).caption;
    Cheque c;
    c.status = source;
    c.handled = "2004-01-20";
    const qint64 other = books.addCheque(c);
    c.number = 2;
    c.received = "2004-03-05";
    const qint64 moving = books.addCheque(c);

    Person person;
    ChequeRegister* cheques = books.openRegister(from);
    QAbstractItemModelTester tester(cheques->chequeGrid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("2"));
    ChequeBooks::select(moving);
    QPushButton* pressed = cheques->moveLeftButton->text() == button ? cheques->moveLeftButton : cheques->moveRightButton;
    QCOMPARE(pressed->text(), button);
    pressed->click();

    QCOMPARE(person.messages.size(), 0);
    QCOMPARE(person.beeps, 0);
    QCOMPARE(books.column(moving, "分类").toString(), ChequeStatusAt(to).caption);
    if (dated)
        QCOMPARE(books.column(moving, "处理日期").toString(), kToday);
    else
        QVERIFY(books.column(moving, "处理日期").isNull());
    QCOMPARE(books.column(other, "分类").toString(), source);  // only the current cheque moves
    QCOMPARE(ChequeBooks::listed(), QList<qint64>({other}));
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("1"));

    cheques->statusTabs->setCurrentIndex(to);
    QCOMPARE(ChequeBooks::listed(), QList<qint64>({moving}));
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("1"));
}

void TestCheques::movedBackAndForthTakesTheDateOfEachMove()
{
    ChequeBooks books;
    Cheque c;
    c.status = "已到帐";
    c.handled = "2004-03-01";
    const qint64 id = books.addCheque(c);
    ChequeRegister* cheques = books.openRegister(Credited);
    cheques->moveCheque("过渡未到帐");
    QVERIFY(books.column(id, "处理日期").isNull());

    SetOperationDate(QDate(2004, 4, 2));
    cheques->statusTabs->setCurrentIndex(NotCredited);
    cheques->moveCheque("过渡已到帐");
    QCOMPARE(books.column(id, "处理日期").toString(), QStringLiteral("2004-04-02"));
    QCOMPARE(books.column(id, "收票日期").toString(), QStringLiteral("2004-03-01"));
}

void TestCheques::emptyTabOnlyBeeps_data()
{
    QTest::addColumn<QString>("button");
    for (const char* b : {"Button2", "Button3", "Button4", "Button5", "Button7"})
        QTest::newRow(b) << b;
}

void TestCheques::emptyTabOnlyBeeps()
{
    QFETCH(QString, button);
    ChequeBooks books;
    Cheque c;
    c.status = "已到帐";
    books.addCheque(c);
    Person person;
    ChequeRegister* cheques = books.openRegister(NotCredited);
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("0"));
    auto* b = cheques->TabFrame->findChild<QPushButton*>(button);
    QVERIFY(b && b->isVisible());
    b->click();
    QCOMPARE(person.beeps, 1);
    QCOMPARE(person.messages.size(), 0);
    QCOMPARE(person.shown, QStringList());
    QCOMPARE(books.count(), 1);
    QCOMPARE(books.count("分类 = '已到帐' and 处理日期 is null"), 1);
}

void TestCheques::failedMoveKeepsTheStatus()
{
    ChequeBooks books;
    Cheque c;
    const qint64 first = books.addCheque(c);
    c.received = "2004-02-01";
    const qint64 second = books.addCheque(c);
    ChequeRegister* cheques = books.openRegister();
    ChequeBooks::select(second);
    books.breakWrites("broken", "支票管理", "update", "磁盘故障");
    Person person;
    cheques->moveLeftButton->click();
    QCOMPARE(person.messages.size(), 1);  // the data module's, no message of the register's own
    QVERIFY(person.messages[0].text.contains("磁盘故障"));
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[0].flags, 16);
    QCOMPARE(books.column(second, "分类").toString(), QStringLiteral("未到帐"));
    QVERIFY(books.column(second, "处理日期").isNull());
    // The list shows what the books hold, laid out again, on the same cheque.
    QCOMPARE(ChequeBooks::listed(), QList<qint64>({first, second}));
    QCOMPARE(DataModule1->SetZhiPiao->value("分类").toString(), QStringLiteral("未到帐"));
    QCOMPARE(DataModule1->SetZhiPiao->bookmark().rowid, second);
    QCOMPARE(DataModule1->SetZhiPiao->state(), Dataset::State::Browse);
    QCOMPARE(cheques->chequeGrid->columnCount(), 9);
    QVERIFY(cheques->chequeGrid->columnReadOnly(0));
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("2"));

    books.mendWrites("broken", "支票管理");
    cheques->moveLeftButton->click();  // the same press goes through once the books take it
    QCOMPARE(books.column(second, "分类").toString(), QStringLiteral("已到帐"));
}

void TestCheques::postingTakesTheCurrentCheque_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("side");
    QTest::newRow("已到帐: a receipt") << int(Credited) << "借方";
    QTest::newRow("已出票: a payment") << int(Issued) << "贷方";
}

void TestCheques::postingTakesTheCurrentCheque()
{
    QFETCH(int, tab);
    QFETCH(QString, side);
    ChequeBooks books;
    books.addAccount("工行", "银行");
    books.addEntry("工行", 2004, 3, 1, 1, 1000, 0);
    Cheque c;
    c.status = ChequeStatusAt(tab).caption;
    c.handled = "2004-03-02";
    books.addCheque(c);
    c.summary = "要入帐的支票";
    c.amount = 320.5;
    const qint64 chosen = books.addCheque(c);
    ChequeRegister* cheques = books.openRegister(tab);
    ChequeBooks::select(chosen);
    Person person;
    person.steps << [] {
        The<PostingDialog>()->bankBox->setEditText("工行");
        The<PostingDialog>()->okButton->click();
    };
    cheques->postButton->click();
    QCOMPARE(person.shown, QStringList{"Form29"});
    QCOMPARE(person.texts(), QStringList{"入帐成功！"});
    QCOMPARE(books.scalar(QStringLiteral("select %1 from 日记帐 where 摘要 = '要入帐的支票'").arg(side)).toDouble(), 320.5);
    QCOMPARE(books.column(chosen, "分类").toString(), c.status);
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("2"));
}

void TestCheques::deletion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("yes") << int(IDYES) << 1;
    QTest::newRow("no") << int(IDNO) << 2;
}

void TestCheques::deletion()
{
    QFETCH(int, answer);
    QFETCH(int, left);
    ChequeBooks books;
    const qint64 kept = books.addCheque({});
    const qint64 chosen = books.addCheque({});
    ChequeRegister* cheques = books.openRegister();
    ChequeBooks::select(chosen);
    Person person;
    person.answers << answer;
    cheques->deleteButton->click();
    QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
    QCOMPARE(person.messages[0].title, QStringLiteral("支票管理"));
    QCOMPARE(person.messages[0].flags, 36);
    QCOMPARE(books.count(), left);
    QCOMPARE(books.count(QStringLiteral("rowid = %1").arg(kept)), 1);
    QCOMPARE(cheques->CountBox->text(), QString::number(left));
}

// The operation date dialog and the sign-in reload the register through its Reload().
void TestCheques::refreshFromOutsideKeepsTheTab()
{
    ChequeBooks books;
    ChequeRegister* cheques = books.openRegister(Issued);
    Cheque c;
    c.status = "已出票";
    books.addCheque(c);
    // A new operation date reloads the register, on the tab it shows.
    OperationDateDialog dateDialog;
    dateDialog.calendar->setSelectedDate(QDate(2004, 3, 10));
    dateDialog.confirm();
    QCOMPARE(St.OperationDate, QDate(2004, 3, 10));
    QCOMPARE(cheques->statusTabs->currentIndex(), int(Issued));
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("1"));
    QCOMPARE(cheques->moveLeftButton->text(), QStringLiteral("过渡自开票"));
}

void TestCheques::tabControlFollowsTheWindow()
{
    ChequeBooks books;
    ChequeRegister* cheques = books.openRegister();
    QCOMPARE(cheques->TabFrame->geometry(), QRect(16, 16, 648, 402));
    QCOMPARE(cheques->chequeGrid->size(), QSize(632, 322));
    cheques->resize(900, 600);
    QCOMPARE(cheques->TabFrame->size(), QSize(860, 556));
    QCOMPARE(cheques->chequeGrid->size(), QSize(844, 476));
    // Every command of the strip stands clear of the tabs and of each other.
    const QRect tabs = cheques->statusTabs->tabRect(5).translated(cheques->statusTabs->pos());
    QVERIFY2(tabs.right() < cheques->moveLeftButton->x(), "the tabs run under the move buttons");
    QVERIFY(cheques->moveLeftButton->geometry().right() < cheques->moveRightButton->x());
    QVERIFY(cheques->moveRightButton->geometry().right() < cheques->searchButton->x());
    QVERIFY(cheques->searchButton->geometry().right() < cheques->postButton->x());
    for (int t = 0; t < 6; ++t) {
        cheques->statusTabs->setCurrentIndex(t);
        for (QPushButton* b : {cheques->moveLeftButton, cheques->moveRightButton, cheques->searchButton, cheques->postButton})
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(), qPrintable(b->text()));
    }
}

// ---------------------------------------------------------------- editor

void TestCheques::numberingPerUnit_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QVariant>("handled");
    QTest::newRow("未到帐") << int(NotCredited) << QVariant();
    QTest::newRow("作废") << int(Void) << QVariant(kToday);
}

void TestCheques::numberingPerUnit()
{
    QFETCH(int, tab);
    QFETCH(QVariant, handled);
    ChequeBooks books;
    Cheque c;
    c.number = 7;
    c.status = "已到帐";
    books.addCheque(c);
    c.number = 3;
    books.addCheque(c);
    c.number = 50;
    c.unit = "乙单位";
    books.addCheque(c);

    ChequeRegister* cheques = books.openRegister(tab);
    QAbstractItemModelTester tester(cheques->chequeGrid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Person person;
    QStringList shownNumbers;
    QStringList leftAfterSave;
    person.steps << [&] {
        QCOMPARE(The<ChequeEditor>()->windowTitle(), QStringLiteral("新增"));
        for (int i = 0; i < 3; ++i) {
            shownNumbers << The<ChequeEditor>()->NumberBox->text();
            fillCheque(QStringLiteral("第%1张").arg(i), "250.5", "888", "丙公司", "农行");
            The<ChequeEditor>()->okButton->click();
            QStringList left;
            for (EditX* e : {The<ChequeEditor>()->summaryEdit, The<ChequeEditor>()->amountEdit, The<ChequeEditor>()->payeeAccountEdit, The<ChequeEditor>()->payeeUnitEdit, The<ChequeEditor>()->payeeBankEdit, The<ChequeEditor>()->remarkEdit})
                left << e->text();
            leftAfterSave << left.join("");
        }
        shownNumbers << The<ChequeEditor>()->NumberBox->text();
        The<ChequeEditor>()->cancelButton->click();  // 取消: the saved cheques stay
    };
    cheques->addButton->click();
    QCOMPARE(person.shown, QStringList{"Form27"});
    QCOMPARE(shownNumbers, QStringList({"8", "9", "10", "11"}));
    QCOMPARE(leftAfterSave, QStringList({"", "", ""}));
    QCOMPARE(The<ChequeEditor>()->result(), int(QDialog::Rejected));
    QCOMPARE(person.messages.size(), 0);

    const QString status = ChequeStatusAt(tab).caption;
    QCOMPARE(books.count(QStringLiteral("单位名称 = '青石工作组' and 编号 in (8, 9, 10) and 分类 = '%1'"
                                        " and 收票日期 = '2004-03-15' and 金额 = 250.5 and 票据单位 = '丙公司'")
                             .arg(status)),
             3);
    QCOMPARE(books.count("单位名称 = '青石工作组' and 编号 >= 8 and 处理日期 is null"), handled.isNull() ? 3 : 0);
    QCOMPARE(books.count(QStringLiteral("单位名称 = '青石工作组' and 编号 >= 8 and 处理日期 = '%1'").arg(kToday)),
             handled.isNull() ? 0 : 3);
    // Listed at once, after what the tab showed.
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("3"));
    QCOMPARE(DataModule1->SetZhiPiao->recordCount(), 3);

    // A unit without cheques starts at 1.
    St.UnitName = QStringLiteral("新单位");
    person.steps << [] { The<ChequeEditor>()->cancelButton->click(); };
    cheques->addButton->click();
    QCOMPARE(The<ChequeEditor>()->NumberBox->text(), QStringLiteral("1"));
}

// Another cashier stores a cheque of the unit while this one types: the
// cheque takes the next free number, and the editor goes on after it.
void TestCheques::numberTakenMeanwhileGoesToTheNext()
{
    ChequeBooks books;
    Cheque c;
    c.number = 4;
    books.addCheque(c);
    ChequeRegister* cheques = books.openRegister();
    Person person;
    QStringList shownNumbers;
    person.steps << [&] {
        shownNumbers << The<ChequeEditor>()->NumberBox->text();
        c.number = 5;
        c.summary = QStringLiteral("别的出纳的");
        books.addCheque(c);
        fillCheque("我的", "10", "888", "丙公司", "农行");
        The<ChequeEditor>()->okButton->click();
        shownNumbers << The<ChequeEditor>()->NumberBox->text();
        The<ChequeEditor>()->cancelButton->click();
    };
    cheques->addButton->click();
    QCOMPARE(person.messages.size(), 0);
    QCOMPARE(shownNumbers, QStringList({"5", "7"}));
    QCOMPARE(books.joined("select 编号, 摘要 from 支票管理 order by 编号", {}, "|"), QStringLiteral("4,货款|5,别的出纳的|6,我的"));
}

void TestCheques::changeSetsTheDates_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QVariant>("handled");
    QTest::newRow("已到帐") << int(Credited) << QVariant(kToday);
    QTest::newRow("未到帐") << int(NotCredited) << QVariant();
}

void TestCheques::changeSetsTheDates()
{
    QFETCH(int, tab);
    QFETCH(QVariant, handled);
    ChequeBooks books;
    books.addPayer("6222-01", "目录里的名称", "目录里的银行");
    Cheque c;
    c.number = 4;
    c.amount = 1234.5;
    c.status = ChequeStatusAt(tab).caption;
    c.unit = "乙单位";
    c.received = "2004-01-02";
    if (tab != NotCredited)
        c.handled = "2004-01-05";
    books.addCheque(c);
    const qint64 id = books.addCheque(c);

    ChequeRegister* cheques = books.openRegister(tab);
    ChequeBooks::select(id);
    Person person;
    QStringList prepared;
    person.steps << [&] {
        for (QWidget* w : QList<QWidget*>{The<ChequeEditor>()->NumberBox, The<ChequeEditor>()->summaryEdit, The<ChequeEditor>()->amountEdit, The<ChequeEditor>()->payeeAccountEdit, The<ChequeEditor>()->payeeUnitEdit,
                                          The<ChequeEditor>()->payeeBankEdit})
            prepared << w->property("text").toString();
        The<ChequeEditor>()->summaryEdit->setText("改过的摘要");
        The<ChequeEditor>()->okButton->click();
    };
    cheques->changeButton->click();
    QCOMPARE(The<ChequeEditor>()->windowTitle(), QStringLiteral("更改"));
    // The cheque's own name and bank, not the directory's.
    QCOMPARE(prepared, QStringList({"4", "货款", "1234.5", "6222-01", "甲公司", "工行城东支行"}));
    QCOMPARE(The<ChequeEditor>()->result(), int(QDialog::Accepted));
    QCOMPARE(books.column(id, "摘要").toString(), QStringLiteral("改过的摘要"));
    QCOMPARE(books.column(id, "金额").toDouble(), 1234.5);
    QCOMPARE(books.column(id, "收票日期").toString(), kToday);
    if (handled.isNull())
        QVERIFY(books.column(id, "处理日期").isNull());
    else
        QCOMPARE(books.column(id, "处理日期").toString(), handled.toString());
    QCOMPARE(books.column(id, "编号").toInt(), 4);
    QCOMPARE(books.column(id, "分类").toString(), c.status);
    QCOMPARE(books.column(id, "单位名称").toString(), QStringLiteral("乙单位"));
    QCOMPARE(books.count("摘要 = '改过的摘要'"), 1);
    QCOMPARE(books.directory(), QStringLiteral("6222-01:目录里的名称:目录里的银行"));
    QCOMPARE(DataModule1->SetZhiPiao->value("摘要").toString(), QStringLiteral("改过的摘要"));
}

void TestCheques::payerDirectory()
{
    ChequeBooks books;
    books.addPayer("6222-01", "甲公司", "工行城东支行");
    ChequeRegister* cheques = books.openRegister();
    Person person;
    QStringList seen;
    auto payerShown = [&] { seen << The<ChequeEditor>()->payeeUnitEdit->text() + "/" + The<ChequeEditor>()->payeeBankEdit->text(); };
    person.steps << [&] {
        QTest::keyClicks(The<ChequeEditor>()->payeeAccountEdit, "6222-0");
        payerShown();
        QTest::keyClicks(The<ChequeEditor>()->payeeAccountEdit, "1");  // known: name and bank come
        payerShown();
        QTest::keyClicks(The<ChequeEditor>()->payeeAccountEdit, "9");  // one more character: unknown
        payerShown();
        QTest::keyClick(The<ChequeEditor>()->payeeAccountEdit, Qt::Key_Backspace);
        payerShown();

        // A known number saved with another name leaves the directory as it was.
        The<ChequeEditor>()->payeeUnitEdit->setText("别的名称");
        The<ChequeEditor>()->okButton->click();
        // A new number is remembered with what was typed with it.
        fillCheque("新客户", "10", "7777", "乙公司", "建行");
        The<ChequeEditor>()->okButton->click();
        QTest::keyClicks(The<ChequeEditor>()->payeeAccountEdit, "7777");
        payerShown();
        // A cheque without an account number remembers nobody.
        fillCheque("零星", "5", "", "无名", "");
        The<ChequeEditor>()->okButton->click();
        The<ChequeEditor>()->payeeAccountEdit->setText("x");
        The<ChequeEditor>()->payeeAccountEdit->clear();
        payerShown();
        The<ChequeEditor>()->cancelButton->click();
    };
    cheques->addButton->click();
    QCOMPARE(seen, QStringList({"/", "甲公司/工行城东支行", "/", "甲公司/工行城东支行", "乙公司/建行", "/"}));
    QCOMPARE(books.directory(), QStringLiteral("6222-01:甲公司:工行城东支行;7777:乙公司:建行"));
    QCOMPARE(books.count("票据单位 = '别的名称' and 票据帐号 = '6222-01'"), 1);
    QCOMPARE(person.messages.size(), 0);
}

void TestCheques::failedSavesKeepWhatWasTyped()
{
    ChequeBooks books;
    books.addCheque({});
    ChequeRegister* cheques = books.openRegister();
    Person person;
    books.breakWrites("broken", "支票管理", "insert", "磁盘故障");
    QString typedAfter;
    QString numberAfter;
    person.steps << [&] {
        fillCheque("货款", "300", "5555", "丁公司", "中行", "备注");
        The<ChequeEditor>()->okButton->click();
        typedAfter = QStringList({The<ChequeEditor>()->summaryEdit->text(), The<ChequeEditor>()->amountEdit->text(), The<ChequeEditor>()->payeeAccountEdit->text(),
                                  The<ChequeEditor>()->payeeUnitEdit->text(), The<ChequeEditor>()->payeeBankEdit->text(), The<ChequeEditor>()->remarkEdit->text()})
                         .join(",");
        numberAfter = The<ChequeEditor>()->NumberBox->text();

        // The books take the cheque but not its payer: the cheque is kept,
        // the refusal said, and the editor goes on with the next cheque.
        books.mendWrites("broken", "支票管理");
        books.breakWrites("broken", "支票", "insert", "磁盘故障");
        The<ChequeEditor>()->okButton->click();
        numberAfter += "," + The<ChequeEditor>()->NumberBox->text() + "," + The<ChequeEditor>()->summaryEdit->text();
        The<ChequeEditor>()->cancelButton->click();
    };
    cheques->addButton->click();
    QCOMPARE(typedAfter, QStringLiteral("货款,300,5555,丁公司,中行,备注"));
    QCOMPARE(numberAfter, QStringLiteral("2,3,"));
    QCOMPARE(person.texts().size(), 2);
    QVERIFY(person.messages[0].text.contains("磁盘故障"));
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[1].text, QStringLiteral("支票保存错误！"));
    QCOMPARE(person.messages[1].title, QStringLiteral("新增"));
    QCOMPARE(person.messages[1].flags, 16);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(books.count("编号 = 2 and 票据单位 = '丁公司'"), 1);
    QCOMPARE(books.directory(), QString());
    QCOMPARE(DataModule1->ZhiPiao->recordCount(), 0);
    QCOMPARE(cheques->CountBox->text(), QStringLiteral("2"));
    QCOMPARE(ChequeBooks::listed().size(), 2);
}

// ---------------------------------------------------------------- search

void TestCheques::search_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("found");  // 摘要 of the cheques found
    QTest::newRow("金额 100 of every unit and status") << 0 << "100" << QStringList({"货款", "押金", "退回"});
    QTest::newRow("金额 100.00") << 0 << "100.00" << QStringList({"货款", "押金", "退回"});
    QTest::newRow("金额 0.3") << 0 << "0.3" << QStringList({"零头"});
    QTest::newRow("金额 found nowhere") << 0 << "100.5" << QStringList();
    QTest::newRow("摘要 whole") << 1 << "押金" << QStringList({"押金"});
    QTest::newRow("摘要 part") << 1 << "押" << QStringList();
    QTest::newRow("票据单位") << 2 << "乙公司" << QStringList({"押金"});
    QTest::newRow("票据单位 another case") << 2 << "ABC" << QStringList();
    QTest::newRow("票据帐号") << 3 << "7777" << QStringList({"押金", "零头"});
    QTest::newRow("票据帐号 quoted") << 3 << "' or '1'='1" << QStringList();
}

void TestCheques::search()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QStringList, found);
    ChequeBooks books;
    books.addCheque({});
    Cheque c;
    c.summary = "押金";
    c.payer = "乙公司";
    c.account = "7777";
    c.status = "作废";
    c.unit = "乙单位";
    books.addCheque(c);
    c.summary = "零头";
    c.payer = "abc";
    c.amount = 0.3;
    books.addCheque(c);
    c = Cheque{};
    c.summary = "退回";
    c.status = "退票";
    books.addCheque(c);

    ChequeRegister* cheques = books.openRegister();
    Person person;
    QStringList before;
    QStringList result;
    person.steps << [&] {
        before = DataModule1->Other1->fieldNames();
        before << QString::number(DataModule1->Other1->recordCount());
        The<ChequeSearchDialog>()->columnBox->setCurrentIndex(column);
        The<ChequeSearchDialog>()->valueEdit->setText(value);
        The<ChequeSearchDialog>()->okButton->click();
        for (int r = 0; r < DataModule1->Other1->recordCount(); ++r)
            result << DataModule1->Other1->valueAt(r, 1).toString();
        The<ChequeSearchDialog>()->cancelButton->click();
    };
    cheques->searchButton->click();
    QCOMPARE(person.shown, QStringList{"Form28"});
    QCOMPARE(The<ChequeSearchDialog>()->windowTitle(), QStringLiteral("支票查找"));
    QCOMPARE(before.size(), 15);  // the columns, and no rows
    QCOMPARE(before.first(), QStringLiteral("编号"));
    QCOMPARE(before.last(), QStringLiteral("0"));
    result.sort();
    found.sort();
    QCOMPARE(result, found);
    QCOMPARE(person.messages.size(), 0);
    QCOMPARE(The<ChequeSearchDialog>()->foundGrid->columnCount(), 9);
    for (int c = 0; c < 9; ++c)
        QVERIFY(!The<ChequeSearchDialog>()->foundGrid->isColumnHidden(c));
    QVERIFY(The<ChequeSearchDialog>()->foundGrid->columnReadOnly(2));
}

void TestCheques::searchRefusals()
{
    ChequeBooks books;
    books.addCheque({});
    books.openRegister();
    The<ChequeSearchDialog>()->columnBox->setCurrentIndex(1);
    The<ChequeSearchDialog>()->valueEdit->setText("旧的内容");
    Person person;
    QAbstractItemModelTester tester(The<ChequeSearchDialog>()->foundGrid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList counts;
    person.steps << [&] {
        QCOMPARE(The<ChequeSearchDialog>()->valueEdit->text(), QString());  // opened empty
        QCOMPARE(The<ChequeSearchDialog>()->columnBox->currentIndex(), 1);  // the column chosen last time stays
        The<ChequeSearchDialog>()->columnBox->setCurrentIndex(0);
        The<ChequeSearchDialog>()->valueEdit->setText("100");
        The<ChequeSearchDialog>()->okButton->click();
        counts << QString::number(DataModule1->Other1->recordCount());
        The<ChequeSearchDialog>()->valueEdit->clear();
        The<ChequeSearchDialog>()->okButton->click();  // nothing to look for
        counts << QString::number(DataModule1->Other1->recordCount());
        The<ChequeSearchDialog>()->valueEdit->setText("一百");
        The<ChequeSearchDialog>()->okButton->click();  // not an amount
        counts << QString::number(DataModule1->Other1->recordCount());
        // Picking a column from the list starts the value anew.
        The<ChequeSearchDialog>()->columnBox->showPopup();
        The<ChequeSearchDialog>()->columnBox->hidePopup();
        counts << The<ChequeSearchDialog>()->valueEdit->text();
        The<ChequeSearchDialog>()->cancelButton->click();
    };
    books.openRegister()->searchButton->click();
    QCOMPARE(counts, QStringList({"1", "1", "1", ""}));
    QCOMPARE(person.texts(), QStringList({"请输入查找资料！", "金额请输入数字！"}));
    QCOMPARE(person.messages[0].title, QStringLiteral("支票查找"));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.messages[1].flags, 48);
    QCOMPARE(person.beeps, 2);
}

void TestCheques::searchKeepsItsWidths()
{
    ChequeBooks books;
    Person person;
    person.steps << [] {
        The<ChequeSearchDialog>()->foundGrid->setColumnWidth(1, 222);
        The<ChequeSearchDialog>()->reject();  // Esc or the close box end here as well
    };
    books.openRegister()->searchButton->click();
    QCOMPARE(DataModule1->GetColumnWidth("支票查找", 1), std::optional<int>(222));
    QCOMPARE(DataModule1->GetColumnWidth("支票管理", 1), std::optional<int>(180));
    person.steps << [] { QCOMPARE(The<ChequeSearchDialog>()->foundGrid->columnWidth(1), 222); };
    books.openRegister()->searchButton->click();
}

namespace {

// What a grid draws in a cell: its pieces of text one after the other, the
// pixel size of the font, and whether it stays inside the cell.
struct InCell {
    QString text;
    int pixels = 0;
    bool inside = true;
};
InCell drawnIn(DbGrid* grid, int row, int column)
{
    const QRect at = grid->visualRect(grid->model()->index(row, column));
    const QRect cell(grid->viewport()->mapTo(grid, at.topLeft()), at.size());
    InCell drawn;
    for (const DrawnText& t : DrawnTexts(grid))
        if (cell.contains(t.box.center().toPoint())) {
            drawn.text += t.text;
            drawn.pixels = QFontInfo(t.font).pixelSize();
            drawn.inside = drawn.inside && t.box.left() >= cell.left() && t.box.right() <= cell.right() + 1;
        }
    return drawn;
}

}  // namespace

// 13 digits before the point: the 金额 column opens wide enough for them
// (the designed 96 pixels are not), and a person who makes it narrower sees
// them smaller, never cut to "999999999…"; in the register and in the search.
void TestCheques::theLargestAmountShowsWhole()
{
    ChequeBooks books;
    Cheque c;
    c.amount = 9999999999999.99;
    books.addCheque(c);
    ChequeRegister* cheques = books.openRegister();
    DbGrid* grid = cheques->chequeGrid;
    const int amount = DataModule1->SetZhiPiao->fieldIndex("金额");
    QCOMPARE(amount, 2);
    const int fullSize = QFontInfo(grid->font()).pixelSize();
    InCell drawn = drawnIn(grid, 0, amount);
    QCOMPARE(drawn.text, QStringLiteral("9999999999999.99"));
    QCOMPARE(drawn.pixels, fullSize);
    QVERIFY(drawn.inside);
    // The other columns keep their widths.
    QCOMPARE(grid->columnWidth(1), 180);
    QCOMPARE(grid->columnWidth(3), 150);

    grid->setColumnWidth(amount, 70);
    drawn = drawnIn(grid, 0, amount);
    QCOMPARE(drawn.text, QStringLiteral("9999999999999.99"));
    QVERIFY(drawn.pixels < fullSize);
    QVERIFY(drawn.inside);
    cheques->statusChosen();  // a reload keeps the width the person chose
    QCOMPARE(grid->columnWidth(amount), 70);

    Person person;
    InCell found;
    person.steps << [&] {
        The<ChequeSearchDialog>()->columnBox->setCurrentIndex(0);
        The<ChequeSearchDialog>()->valueEdit->setText("9999999999999.99");
        The<ChequeSearchDialog>()->okButton->click();
        found = drawnIn(The<ChequeSearchDialog>()->foundGrid, 0, DataModule1->Other1->fieldIndex("金额"));
        The<ChequeSearchDialog>()->cancelButton->click();
    };
    cheques->searchButton->click();
    QCOMPARE(found.text, QStringLiteral("9999999999999.99"));
    QCOMPARE(found.pixels, QFontInfo(The<ChequeSearchDialog>()->foundGrid->font()).pixelSize());
    QVERIFY(found.inside);
}

QTEST_MAIN(TestCheques)
#include "tst_cheques.moc"
