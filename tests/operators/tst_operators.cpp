// Operators and their rights: the operator list and editor, the stored form
// of passwords, the sign-in with the menu, panels and windows that follow it,
// and the password change.

#include "Person.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/ListWindow.h"
#include "core/Password.h"
#include "daily_funds/DailyFundsDialog.h"
#include "journal/JournalWindow.h"
#include "operators/Operators.h"
#include "operators/OperatorList.h"
#include "operators/OperatorEditor.h"
#include "operators/PasswordDialog.h"
#include "operators/SignInDialog.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Forms.h"
#include "platform/MsgBox.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The stored form of a password, hashed once per run: hashing is slow on purpose.
QString hashOf(const QString& password)
{
    static QHash<QString, QString> hashed;
    auto it = hashed.find(password);
    if (it == hashed.end())
        it = hashed.insert(password, HashPassword(password));
    return *it;
}

// An operator with every flag set but those named in `off`.
void addOperator(TestBooks& books, const QString& name, const QString& stored, const QStringList& off = {})
{
    QStringList columns{"操作员", "密码"};
    QVariantList values{name, stored};
    for (const QString& flag : FlagColumns()) {
        columns << flag;
        values << (off.contains(flag) ? 0 : 1);
    }
    books.exec(QStringLiteral("insert into 密码管理 (%1) values (%2)")
                   .arg(columns.join(','), QStringList(columns.size(), "?").join(',')),
               values);
    DataModule1->SetPassword->reopen();
}

// Everything 密码管理 holds, to see that nothing was written.
QString operatorTable()
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.exec("select * from 密码管理 order by rowid");
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row.join('|');
    }
    return rows.join('\n');
}

// Books with one unit and the main window with its dialogs, as right after
// the start: nobody signed in, the work in that unit.
class Office : public TestBooks {
public:
    Office()
    {
        openDataModule();
        exec("insert into 单位设置 (单位名称) values (?)", {kUnit});
        DataModule1->SetDanWei->reopen();
        frame = std::make_unique<MainWindow>();
        Form1 = frame.get();  // the program's main window, whose sign-in the gate asks
        CreateDialogs(frame.get());
        St.Operator = QStringLiteral("");
        St.UnitName = kUnit;
        ShowOperatorInFrame();
    }
    static inline const QString kUnit = QStringLiteral("本部");
    ~Office() { frame.reset(); }  // the dialogs go with the frame

    QString stored(const QString& name) { return scalar("select 密码 from 密码管理 where 操作员 = ?", {name}).toString(); }
    OperatorList* openList()
    {
        frame->operatorsItem->trigger();
        return FindOperatorList();
    }
    // The items that follow the use flags, in the order of the modules.
    QList<QAction*> items() const
    {
        return {frame->unitsItem, frame->categoriesItem, frame->methodsItem, frame->operationDateItem, frame->operatorsItem, frame->journalItem, frame->monthClosingItem, frame->chequesItem};
    }
    QList<bool> enabled() const
    {
        QList<bool> on;
        for (QAction* a : items())
            on << a->isEnabled();
        return on;
    }

    std::unique_ptr<MainWindow> frame;
};

// Windows closed go once control is back in the event loop, before the person's next click.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// At the sign-in: picks the unit and the operator (empty: none), types the password and presses 确定.
std::function<void()> signInStep(const QString& unit, const QString& op, const QString& typed)
{
    return [=] {
        The<SignInDialog>()->unitBox->setCurrentIndex(unit.isEmpty() ? -1 : The<SignInDialog>()->unitBox->findText(unit));
        The<SignInDialog>()->operatorBox->setCurrentIndex(op.isEmpty() ? -1 : The<SignInDialog>()->operatorBox->findText(op));
        The<SignInDialog>()->passwordEdit->setText(typed);
        The<SignInDialog>()->okButton->click();
    };
}

// 注销 from the menu.
void signInFromTheMenu(Office& office, Person& person, const QString& unit, const QString& op, const QString& typed)
{
    person.steps << signInStep(unit, op, typed);
    office.frame->signInItem->trigger();
}

// Signs in from the menu and opens 密码管理, typing the password at its gate when it asks.
OperatorList* openListAs(Office& office, Person& person, const QString& op, const QString& password)
{
    signInFromTheMenu(office, person, "", op, password);
    person.gateAnswers << password;
    OperatorList* list = office.openList();
    person.gateAnswers.clear();
    return list;
}

// In the operator editor: types name and passwords and presses 确定.
void typeOperator(const QString& name, const QString& password, const QString& confirmation)
{
    The<OperatorEditor>()->nameEdit->setText(name);
    The<OperatorEditor>()->passwordEdit->setText(password);
    The<OperatorEditor>()->confirmEdit->setText(confirmation);
    The<OperatorEditor>()->okButton->click();
}

bool allTicked()
{
    for (QCheckBox* box : The<OperatorEditor>()->flagBoxes)
        if (!box->isChecked())
            return false;
    return true;
}

void journalEntry(TestBooks& books, const QString& unit, const QString& account, int voucher)
{
    books.exec("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 方向, 操作员, 单位名称, 科目名称, 结帐, 年, 日期)"
               " values (?, 1, ?, '', 10, '借', '甲', ?, ?, 0, ?, ?)",
               {St.Month, voucher, unit, account, St.Year, QDate(St.Year, St.Month, 1).toString("yyyy-MM-dd")});
}

QStringList tabs(JournalWindow* journal)
{
    QStringList t;
    for (int i = 0; i < journal->accountTabs->count(); ++i)
        t << journal->accountTabs->tabText(i);
    return t;
}

// Stands in for the cheque register, which reloads for the unit signed in.
}  // namespace

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    void addingKeepsTheEditorOpenWithEveryBoxTicked();
    void theFirstOperatorIsAddedAfterTheQuestion_data();
    void theFirstOperatorIsAddedAfterTheQuestion();
    void theRightsFollowTheModuleTable();
    void changingKeepsThePasswordOfEmptyFields();
    void editorRefusals_data();
    void editorRefusals();
    void deletionKeepsSomeoneWhoManagesOperators_data();
    void deletionKeepsSomeoneWhoManagesOperators();
    void deletingTheLastOperatorTurnsSignInAndTheGateOff();
    void namesAreToldApartExactly();
    void theListShowsNoStoredPassword();
    void passwordsShowStars();

    void signIn_data();
    void signIn();
    void signingInClosesTheWindowsOfRightsTakenAway();
    void dailyFundsBehindTheJournalsGate();
    void signInAtStart_data();
    void signInAtStart();
    void cancellingFromTheMenuKeepsEverything();
    void switchingUnitsReloadsTheOpenWindows_data();
    void switchingUnitsReloadsTheOpenWindows();
    void aWindowLeftOpenMeetsTheNextOperatorsGate_data();
    void aWindowLeftOpenMeetsTheNextOperatorsGate();
    void savingTheSignedInOperatorAppliesHisRightsAtOnce();
    void withoutHisRowTheOperatorSignsInFirst_data();
    void withoutHisRowTheOperatorSignsInFirst();

    void passwordChange_data();
    void passwordChange();
    void withoutOperatorsSignInAndPasswordTellHowToAddOne_data();
    void withoutOperatorsSignInAndPasswordTellHowToAddOne();
};

// ---------------------------------------------------------------------------

void TestOperators::addingKeepsTheEditorOpenWithEveryBoxTicked()
{
    Office office;
    Person person;
    QPointer<OperatorList> list = office.openList();
    QVERIFY(list);
    bool openedEmptyAndTicked = false, readyForTheNext = false;
    QString countAfterTheFirst;
    person.steps << [&] {
        openedEmptyAndTicked = The<OperatorEditor>()->nameEdit->text().isEmpty() && The<OperatorEditor>()->passwordEdit->text().isEmpty() && allTicked();
        The<OperatorEditor>()->flagBox(QStringLiteral("日记帐使用"))->setChecked(false);
        typeOperator("甲", "pw1", "pw1");
        readyForTheNext = The<OperatorEditor>()->nameEdit->text().isEmpty() && The<OperatorEditor>()->passwordEdit->text().isEmpty() && allTicked();
        countAfterTheFirst = list->CountBox->text();
        typeOperator("乙", "", "");  // an empty password is a password too
        typeOperator("", "", "");    // Enter once more on the emptied editor
    };
    list->Buttons[0]->click();  // 新增

    QCOMPARE(person.shown, QStringList{"Form23"});
    QCOMPARE(The<OperatorEditor>()->windowTitle(), QStringLiteral("新增"));
    QVERIFY(openedEmptyAndTicked);
    QVERIFY(readyForTheNext);
    QCOMPARE(The<OperatorEditor>()->result(), int(QDialog::Rejected));  // it stayed open until closed
    // The first operator is asked for (yes), the second is not.
    QCOMPARE(person.texts(), (QStringList{FirstOperatorQuestion(), "操作员不能为空，请重新输入！"}));
    QCOMPARE(person.messages[1].title, QStringLiteral("新增"));
    QCOMPARE(person.messages[1].flags, 48);
    QCOMPARE(person.beeps, 1);

    QCOMPARE(office.joined("select 操作员 from 密码管理 order by rowid"), QStringLiteral("甲,乙"));
    for (const auto& [name, typed] : {std::pair{"甲", "pw1"}, std::pair{"乙", ""}}) {
        const QString stored = office.stored(name);
        QVERIFY2(IsPasswordHash(stored), qPrintable(stored));
        QVERIFY(CheckPassword(typed, stored));
        QVERIFY(!CheckPassword("pw2", stored));
    }
    QVERIFY(!office.stored("甲").contains("pw1"));
    for (const QString& flag : FlagColumns())
        QCOMPARE(office.scalar(QStringLiteral("select %1 from 密码管理 where 操作员 = '甲'").arg(flag)).toInt(),
                 flag == "日记帐使用" ? 0 : 1);
    QCOMPARE(countAfterTheFirst, QStringLiteral("1"));
    // With operators in the books, 石头人 (no operator) keeps no window: each module asks for a sign-in.
    settle();
    QVERIFY(!list);
}

void TestOperators::theFirstOperatorIsAddedAfterTheQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("declined: nothing written, the windows stay") << int(IDNO);
    QTest::newRow("yes: the operator, and every window closes") << int(IDYES);
}

void TestOperators::theFirstOperatorIsAddedAfterTheQuestion()
{
    QFETCH(int, answer);
    Office office;
    Person person;
    office.frame->journalItem->trigger();
    QPointer<QWidget> journal = FindForm("form10");
    QPointer<OperatorList> list = office.openList();
    QVERIFY(journal && list);
    person.answers << answer;
    bool ticked = false;
    QString keptName;
    person.steps << [&] {
        ticked = allTicked();  // the boxes still start ticked
        typeOperator("甲", "pw1", "pw1");
        keptName = The<OperatorEditor>()->nameEdit->text();
    };
    list->Buttons[0]->click();  // 新增

    QVERIFY(ticked);
    QCOMPARE(person.texts(), QStringList{FirstOperatorQuestion()});
    QCOMPARE(person.messages[0].title, QStringLiteral("新增"));
    QCOMPARE(person.messages[0].flags, 36);
    // What the question tells is what follows.
    for (const char* told : {"所有打开的窗口都将关闭", "登录", "“设置密码”中勾选的模块", "输入密码"})
        QVERIFY2(FirstOperatorQuestion().contains(QString::fromUtf8(told)), told);
    settle();
    if (answer == IDNO) {
        QCOMPARE(operatorTable(), QString());
        QCOMPARE(keptName, QStringLiteral("甲"));  // what was typed stays for another try
        QVERIFY(journal && list);
        QVERIFY(office.frame->journalItem->isEnabled());
    } else {
        QCOMPARE(office.joined("select 操作员 from 密码管理"), QStringLiteral("甲"));
        QVERIFY(keptName.isEmpty());
        QVERIFY(!journal && !list);
    }
}

// The rights editor, the flag columns and the windows each module closes
// are the module table's: one box a flag column of 密码管理, captioned as
// the module's menu item, and every column of the table in it.
void TestOperators::theRightsFollowTheModuleTable()
{
    Office office;
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    QVERIFY(q.exec("select * from 密码管理 where 1 = 0"));
    QStringList columns;
    for (int i = 0; i < q.record().count(); ++i)
        if (q.record().fieldName(i) != "操作员" && q.record().fieldName(i) != "密码" && q.record().fieldName(i) != "rowid")
            columns << q.record().fieldName(i);
    QCOMPARE(FlagColumns(), columns);
    QStringList captions, windows;
    for (const ModuleRights& m : Modules()) {
        captions << m.caption;
        windows << m.windows.join('+');
    }
    QCOMPARE(captions, (QStringList{"单位资料", "凭证分类", "结算方式", "操作日期", "密码管理", "日记帐", "结帐", "支票管理"}));
    QCOMPARE(windows, (QStringList{"form2", "form4", "form7", "", "form22", "form10+DailyFunds", "", "form26"}));
    QCOMPARE(ModuleOfGate("结算密码"), &Modules()[6]);
    QCOMPARE(ModuleOfGate("结算使用"), nullptr);
    OperatorEditor editor;
    QCOMPARE(editor.flagBoxes.size(), columns.size());
    for (int k = 0; k < Modules().size(); ++k) {
        QCOMPARE(editor.flagBox(Modules()[k].password)->text(), captions[k]);
        QCOMPARE(editor.flagBox(Modules()[k].use)->text(), captions[k]);
        QCOMPARE(editor.flagBox(Modules()[k].password)->objectName(), QStringLiteral("CheckBox%1").arg(2 * k + 1));
    }
}

void TestOperators::changingKeepsThePasswordOfEmptyFields()
{
    Office office;
    Person person;
    addOperator(office, "乙", hashOf("pw2"));
    const QStringList off{"日记帐使用", "支票管理密码", "密码管理密码"};
    addOperator(office, "甲", hashOf("pw1"), off);
    signInFromTheMenu(office, person, "", "甲", "pw1");
    QCOMPARE(St.Operator, QStringLiteral("甲"));
    const QString before = office.stored("甲");
    OperatorList* list = office.openList();
    QVERIFY(list);

    QString shownName;
    QList<bool> boxes;
    person.steps << [&] {
        shownName = The<OperatorEditor>()->nameEdit->text();
        QVERIFY(The<OperatorEditor>()->passwordEdit->text().isEmpty() && The<OperatorEditor>()->confirmEdit->text().isEmpty());
        for (QCheckBox* box : The<OperatorEditor>()->flagBoxes)
            boxes << box->isChecked();
        typeOperator("丙", "", "");
    };
    QVERIFY(DataModule1->SetPassword->locate({"操作员"}, {"甲"}));
    list->Buttons[1]->click();  // 更改
    QCOMPARE(The<OperatorEditor>()->windowTitle(), QStringLiteral("更改"));
    QCOMPARE(The<OperatorEditor>()->result(), int(QDialog::Accepted));
    QCOMPARE(shownName, QStringLiteral("甲"));
    QList<bool> expected;
    for (const QString& flag : FlagColumns())
        expected << !off.contains(flag);
    QCOMPARE(boxes, expected);
    QCOMPARE(office.stored("丙"), before);  // both fields empty: the password stays
    QCOMPARE(office.scalar("select count(*) from 密码管理 where 操作员 = '甲'").toInt(), 0);
    // Whoever was signed in under the old name goes on under the new one.
    QCOMPARE(St.Operator, QStringLiteral("丙"));
    QCOMPARE(office.frame->panelText(2), QStringLiteral("丙"));
    person.prompts = 0;
    person.gateAnswers = {"pw1"};
    QVERIFY(!AskModulePassword("日记帐密码"));
    QCOMPARE(person.prompts, 1);  // the gate found 丙's row, whose 日记帐密码 is set

    person.steps << [] { typeOperator("丙", "new", "new"); };
    list->Buttons[1]->click();
    QVERIFY(CheckPassword("new", office.stored("丙")));
    QVERIFY(CheckPassword("pw2", office.stored("乙")));
    QCOMPARE(person.texts(), QStringList());
}

void TestOperators::editorRefusals_data()
{
    QTest::addColumn<QString>("mode");  // the list's button
    QTest::addColumn<bool>("books");    // 甲 (who manages operators) and 乙 in the books
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("manages");  // 密码管理使用 ticked
    QTest::addColumn<QString>("message");
    const QString empty = "操作员不能为空，请重新输入！", mismatch = "密码确认错误！请重输！",
                  keep = "至少要保留一个可以使用密码管理的操作员！", taken = "操作员名称已存在，请重新输入！";
    QTest::newRow("new, no name") << "新增" << true << "" << "x" << "x" << true << empty;
    QTest::newRow("new, blanks") << "新增" << true << "  " << "" << "" << true << empty;
    QTest::newRow("change to no name") << "更改" << true << "" << "" << "" << true << empty;
    QTest::newRow("new, mismatch") << "新增" << true << "丙" << "abc" << "abd" << true << mismatch;
    QTest::newRow("change, mismatch") << "更改" << true << "甲" << "abc" << "" << true << mismatch;
    // A second 乙 could never sign in: the sign-in finds the first.
    QTest::newRow("new, a name taken") << "新增" << true << "乙" << "pw3" << "pw3" << true << taken;
    QTest::newRow("change to another's name") << "更改" << true << "乙" << "" << "" << true << taken;
    QTest::newRow("first operator without the right") << "新增" << false << "丙" << "" << "" << false << keep;
    QTest::newRow("the right taken from the last who has it") << "更改" << true << "甲" << "" << "" << false << keep;
}

void TestOperators::editorRefusals()
{
    QFETCH(QString, mode);
    QFETCH(bool, books);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, manages);
    QFETCH(QString, message);
    Office office;
    if (books) {
        addOperator(office, "甲", hashOf("pw1"), {"密码管理密码"});
        addOperator(office, "乙", hashOf("pw2"), {"密码管理使用"});
    }
    const QString table = operatorTable();
    Person person;
    OperatorList* list = books ? openListAs(office, person, "甲", "pw1") : office.openList();
    QVERIFY(list);
    person.steps << [&] {
        The<OperatorEditor>()->flagBox(QStringLiteral("密码管理使用"))->setChecked(manages);
        typeOperator(name, password, confirmation);
    };
    if (mode == "更改")
        QVERIFY(DataModule1->SetPassword->locate({"操作员"}, {"甲"}));
    list->Buttons[mode == "新增" ? 0 : 1]->click();

    QCOMPARE(person.texts(), QStringList{message});
    QCOMPARE(person.messages[0].title, mode);
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(The<OperatorEditor>()->result(), int(QDialog::Rejected));  // the editor stays open
    QCOMPARE(operatorTable(), table);
}

void TestOperators::deletionKeepsSomeoneWhoManagesOperators_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("left");
    QTest::newRow("one who does not manage") << "乙" << QStringList{"请问是否要删除？"} << "甲";
    QTest::newRow("the only one who manages") << "甲" << QStringList{"至少要保留一个可以使用密码管理的操作员！"} << "甲,乙";
}

void TestOperators::deletionKeepsSomeoneWhoManagesOperators()
{
    QFETCH(QString, name);
    QFETCH(QStringList, messages);
    QFETCH(QString, left);
    Office office;
    addOperator(office, "甲", hashOf("pw1"), {"密码管理密码"});
    addOperator(office, "乙", hashOf("pw2"), {"密码管理使用"});
    Person person;
    OperatorList* list = openListAs(office, person, "甲", "pw1");
    QVERIFY(list);
    QVERIFY(DataModule1->SetPassword->locate({"操作员"}, {name}));
    list->Buttons[2]->click();  // 删除
    QCOMPARE(person.texts(), messages);
    QCOMPARE(person.messages[0].title, QStringLiteral("密码管理"));
    QCOMPARE(office.joined("select 操作员 from 密码管理 order by rowid"), left);
    QCOMPARE(list->CountBox->text(), QString::number(left.count(',') + 1));
}

void TestOperators::deletingTheLastOperatorTurnsSignInAndTheGateOff()
{
    Office office;
    addOperator(office, "甲", hashOf("pw1"), {"日记帐使用"});  // every gate set
    Person person;
    signInFromTheMenu(office, person, "", "甲", "pw1");
    QVERIFY(!office.frame->journalItem->isEnabled());
    int asked = 0;
    SetInputQueryHandler([&](const QString&, const QString&, QString& value, bool) {
        ++asked;
        value = "pw1";
        return true;
    });
    OperatorList* list = office.openList();
    QCOMPARE(asked, 1);
    QVERIFY(list);
    list->Buttons[2]->click();  // 删除, and yes
    QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
    QCOMPARE(office.scalar("select count(*) from 密码管理").toInt(), 0);
    QCOMPARE(list->CountBox->text(), QStringLiteral("0"));

    // Without operators nothing asks for a password and every module opens.
    QVERIFY(!AskModulePassword("日记帐密码"));
    QVERIFY(!AskModulePassword("密码管理密码"));
    QCOMPARE(asked, 1);
    QVERIFY(office.frame->journalItem->isEnabled());
    // 更改 and 删除 on the empty list: a beep only.
    list->Buttons[1]->click();
    list->Buttons[2]->click();
    QCOMPARE(person.beeps, 2);
    QCOMPARE(person.shown, QStringList{"Form25"});
    // The next start goes straight to work: see signInAtStart("no operators").
}


void TestOperators::namesAreToldApartExactly()
{
    Office office;
    addOperator(office, "tom", hashOf("t1"));
    Person person;
    OperatorList* list = openListAs(office, person, "tom", "t1");
    QVERIFY(list);
    person.steps << [] {
        typeOperator("Tom", "T2", "T2");
        The<OperatorEditor>()->reject();
    };
    list->Buttons[0]->click();  // 新增
    QCOMPARE(person.texts(), QStringList());
    // Each signs in with his own password.
    signInFromTheMenu(office, person, "", "Tom", "T2");
    QCOMPARE(St.Operator, QStringLiteral("Tom"));
    signInFromTheMenu(office, person, "", "tom", "t1");
    QCOMPARE(St.Operator, QStringLiteral("tom"));
    QCOMPARE(person.texts(), QStringList());
}

// Only 操作员 is in the list; the stored passwords and the flags reach no screen reader.
void TestOperators::theListShowsNoStoredPassword()
{
    Office office;
    addOperator(office, "甲", hashOf("pw1"));
    addOperator(office, "乙", "plain");  // stored as typed by earlier data
    Person person;
    OperatorList* list = openListAs(office, person, "甲", "pw1");
    QVERIFY(list);
    QCOMPARE(list->operatorGrid->columnCount(), 1);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(list->operatorGrid);
    QVERIFY(grid && grid->tableInterface());
    QAccessibleTableInterface* table = grid->tableInterface();
    QCOMPARE(table->columnCount(), 1);
    QCOMPARE(table->rowCount(), 2);
    QStringList said;
    for (int i = 0; i < grid->childCount(); ++i)
        said << grid->child(i)->text(QAccessible::Name);
    for (const QString& text : said) {
        QVERIFY2(!text.contains("argon2") && !text.contains("plain") && !text.contains("密码"), qPrintable(text));
    }
    QVERIFY(said.contains("甲") && said.contains("乙"));
    // The count box tells its value, not only its name.
    const Spoken count = SpokenOf(list->CountBox);
    QCOMPARE(count.name, QStringLiteral("总条数"));
    QCOMPARE(count.value, QStringLiteral("2"));
    QCOMPARE(count.description, QStringLiteral("2"));
}

void TestOperators::passwordsShowStars()
{
    Office office;
    OperatorEditor editor;
    const QList<QLineEdit*> fields = {editor.passwordEdit, editor.confirmEdit, office.frame->passwordDialog()->passwordEdit, office.frame->passwordDialog()->confirmEdit, office.frame->passwordDialog()->oldPasswordEdit, office.frame->signInDialog()->passwordEdit};
    for (QLineEdit* field : fields) {
        field->setText("pw1密");
        QCOMPARE(field->displayText(), QStringLiteral("****"));
        QCOMPARE(field->text(), QStringLiteral("pw1密"));
    }
    // The gate's prompt asks for a masked field.
    addOperator(office, "甲", hashOf("pw1"));
    St.Operator = "甲";
    Person person;
    QVERIFY(AskModulePassword("日记帐密码"));
    QCOMPARE(person.prompts, 1);
    QVERIFY(person.allMasked);
}
// ---------------------------------------------------------------------------

void TestOperators::signIn_data()
{
    QTest::addColumn<QString>("op");     // empty: nobody chosen
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asTyped");   // 甲's password stored as typed by earlier data
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("right password") << "甲" << "松果pw1" << false << true;
    QTest::newRow("wrong password") << "甲" << "松果pw2" << false << false;
    QTest::newRow("another's password") << "甲" << "pw乙" << false << false;
    QTest::newRow("nobody chosen") << "" << "松果pw1" << false << false;
    QTest::newRow("stored as typed, right") << "甲" << "松果pw1" << true << true;
    QTest::newRow("stored as typed, wrong") << "甲" << "松果PW1" << true << false;
}

void TestOperators::signIn()
{
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(bool, asTyped);
    QFETCH(bool, signedIn);
    Office office;
    office.addUnit("一部");
    office.addUnit("二部");
    const QStringList off{"凭证分类使用", "日记帐使用", "结算使用"};
    addOperator(office, "乙", hashOf("pw乙"));
    addOperator(office, "甲", asTyped ? QString("松果pw1") : hashOf("松果pw1"), off);
    const QString before = office.stored("甲");
    const QList<bool> atStart = office.enabled();
    Person person;
    signInFromTheMenu(office, person, "二部", op, typed);

    QCOMPARE(person.shown, QStringList{"Form25"});
    QVERIFY(The<SignInDialog>()->passwordEdit->text().isEmpty());  // the typed password does not stay
    if (signedIn) {
        QCOMPARE(person.texts(), QStringList());
        QCOMPARE(The<SignInDialog>()->result(), int(QDialog::Accepted));
        QCOMPARE(St.Operator, QStringLiteral("甲"));
        QCOMPARE(St.UnitName, QStringLiteral("二部"));
        QList<bool> expected;
        for (int i = 0; i < Modules().size(); ++i)  // an item with nothing behind it stays off
            expected << (atStart[i] && !off.contains(Modules()[i].use));
        QCOMPARE(office.enabled(), expected);
    } else {
        QCOMPARE(person.texts(), QStringList{"密码错误！请重输！"});
        QCOMPARE(person.messages[0].title, QStringLiteral("注销"));
        QCOMPARE(person.messages[0].flags, 48);
        QCOMPARE(person.beeps, 1);
        QCOMPARE(The<SignInDialog>()->result(), int(QDialog::Rejected));
        QCOMPARE(St.Operator, QStringLiteral(""));  // as before: nobody, in the first unit
        QCOMPARE(St.UnitName, Office::kUnit);
        QCOMPARE(office.enabled(), atStart);
    }
    QCOMPARE(office.frame->panelText(2), St.Operator);
    QCOMPARE(office.frame->panelText(4), St.UnitName);

    // A password stored as typed is stored in hashed form once it has been checked.
    const QString stored = office.stored("甲");
    if (asTyped && signedIn) {
        QVERIFY2(IsPasswordHash(stored), qPrintable(stored));
        QVERIFY(CheckPassword("松果pw1", stored));
    } else {
        QCOMPARE(stored, before);
    }
}

void TestOperators::signingInClosesTheWindowsOfRightsTakenAway()
{
    Office office;
    addOperator(office, "甲", hashOf("pw1"), {"日记帐密码", "密码管理密码"});
    addOperator(office, "乙", hashOf("pw2"), {"日记帐使用", "密码管理使用"});
    Person person;
    signInFromTheMenu(office, person, "", "甲", "pw1");
    office.frame->journalItem->trigger();
    office.frame->operatorsItem->trigger();
    // The daily funds report of the journal's books, in its window.
    person.steps << [] { The<DailyFundsDialog>()->windowButton->click(); };
    office.frame->dailyFundsItem->trigger();
    QPointer<QWidget> journal = FindForm("form10"), list = FindForm("form22"), funds = FindForm("DailyFunds");
    QVERIFY(journal && list && funds);

    signInFromTheMenu(office, person, "", "乙", "pw2");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!journal);
    QVERIFY(!list);
    QVERIFY(!funds);
    QVERIFY(!office.frame->journalItem->isEnabled());
    QVERIFY(!office.frame->dailyFundsItem->isEnabled());
    QVERIFY(!office.frame->operatorsItem->isEnabled());

    signInFromTheMenu(office, person, "", "甲", "pw1");  // the rights come back with the operator who has them
    QVERIFY(office.frame->journalItem->isEnabled());
    QVERIFY(office.frame->dailyFundsItem->isEnabled());
    QVERIFY(office.frame->operatorsItem->isEnabled());
    office.frame->journalItem->trigger();
    QVERIFY(FindForm("form10"));
    QCOMPARE(person.texts(), QStringList());
}

// 资金日报表 asks the journal's password once: a wrong one opens nothing,
// the right one the dialog and, from it, the window without a second prompt.
void TestOperators::dailyFundsBehindTheJournalsGate()
{
    Office office;
    addOperator(office, "甲", hashOf("pw1"));  // every right, every password asked
    Person person;
    signInFromTheMenu(office, person, "", "甲", "pw1");
    person.shown.clear();
    person.gateAnswers = {"wrong"};
    office.frame->dailyFundsItem->trigger();
    QCOMPARE(person.prompts, 1);
    QCOMPARE(person.shown, QStringList());
    QCOMPARE(person.texts(), QStringList{"密码错误！不能打开窗口！"});

    person.clear();
    person.gateAnswers = {"pw1"};
    person.steps << [] { The<DailyFundsDialog>()->windowButton->click(); };
    office.frame->dailyFundsItem->trigger();
    QCOMPARE(person.prompts, 2);
    QCOMPARE(person.shown, QStringList{"DailyFundsDialog"});
    QVERIFY(FindForm("DailyFunds"));
    QCOMPARE(person.texts(), QStringList());
}

void TestOperators::signInAtStart_data()
{
    QTest::addColumn<bool>("operators");
    QTest::addColumn<QStringList>("attempts");  // "<cancel>" presses 取消
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("op");
    QTest::newRow("no operators") << false << QStringList() << true << "";
    QTest::newRow("cancelled") << true << QStringList{"<cancel>"} << false << "";
    QTest::newRow("wrong, then cancelled") << true << QStringList{"x", "<cancel>"} << false << "";
    QTest::newRow("three wrong, then right") << true << QStringList{"x", "y", "z", "pw1"} << true << "甲";
}

void TestOperators::signInAtStart()
{
    QFETCH(bool, operators);
    QFETCH(QStringList, attempts);
    QFETCH(bool, started);
    QFETCH(QString, op);
    TestBooks books;
    books.openDataModule();
    if (operators)
        addOperator(books, "甲", hashOf("pw1"));
    delete DataModule1;  // the program opens the books itself
    St = FSt();  // as in a program just started
    Person person;
    person.steps << [&] {
        for (const QString& typed : attempts) {
            if (typed == "<cancel>")
                The<SignInDialog>()->cancelButton->click();
            else
                signInStep("", "甲", typed)();
        }
    };
    QCOMPARE(StartUp(), started);  // false: main() ends the program
    QCOMPARE(person.shown, operators ? QStringList{"Form25"} : QStringList());
    QCOMPARE(person.texts(), QStringList(attempts.filter(QRegularExpression("^[xyz]$")).size(), "密码错误！请重输！"));
    QCOMPARE(St.Operator, op);
    QCOMPARE(Form1->panelText(2), op);
    ShutDown();
}

void TestOperators::cancellingFromTheMenuKeepsEverything()
{
    Office office;
    office.addUnit("一部");
    office.addUnit("二部");
    addOperator(office, "甲", hashOf("pw1"), {"日记帐使用"});
    addOperator(office, "乙", hashOf("pw2"));
    Person person;
    signInFromTheMenu(office, person, "一部", "甲", "pw1");
    const QList<bool> menu = office.enabled();
    QCOMPARE(menu[5], false);

    person.steps << [] {
        signInStep("二部", "乙", "wrong")();
        The<SignInDialog>()->cancelButton->click();  // 取消
    };
    office.frame->signInItem->trigger();
    QCOMPARE(person.shown.size(), 2);
    QCOMPARE(St.Operator, QStringLiteral("甲"));
    QCOMPARE(St.UnitName, QStringLiteral("一部"));
    QCOMPARE(office.frame->panelText(2), QStringLiteral("甲"));
    QCOMPARE(office.frame->panelText(4), QStringLiteral("一部"));
    QCOMPARE(office.enabled(), menu);
    QVERIFY(office.frame->isEnabled());

    // The lists keep the choice of the last use; the password starts empty.
    QString unit, chosen, password = "?";
    person.steps << [&] {
        unit = The<SignInDialog>()->unitBox->currentText();
        chosen = The<SignInDialog>()->operatorBox->currentText();
        password = The<SignInDialog>()->passwordEdit->text();
    };
    office.frame->signInItem->trigger();
    QCOMPARE(unit, QStringLiteral("二部"));
    QCOMPARE(chosen, QStringLiteral("乙"));
    QVERIFY(password.isEmpty());
    QCOMPARE(St.Operator, QStringLiteral("甲"));
}

void TestOperators::switchingUnitsReloadsTheOpenWindows_data()
{
    QTest::addColumn<QString>("unit");  // empty: none chosen
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<int>("entries");
    QTest::newRow("another unit") << "二部" << QStringList{"现金", "农行"} << 2;
    QTest::newRow("no unit chosen") << "" << QStringList{"旧帐"} << 1;
}

void TestOperators::switchingUnitsReloadsTheOpenWindows()
{
    QFETCH(QString, unit);
    QFETCH(QStringList, accounts);
    QFETCH(int, entries);
    Office office;
    office.addUnit("一部");
    office.addUnit("二部");
    addOperator(office, "甲", hashOf("pw1"), {"日记帐密码"});
    for (const auto& [u, account] : {std::pair{"一部", "工行"}, {"二部", "现金"}, {"二部", "农行"}, {"", "旧帐"}})
        office.exec("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 备注, 分类) values (?, ?, '人民币', '', '银行')",
                    {QString(u), QString(account)});
    office.frame->show();  // the journal loads its month once it shows
    QVERIFY(QTest::qWaitForWindowExposed(office.frame.get()));
    Person person;
    signInFromTheMenu(office, person, "一部", "甲", "pw1");
    journalEntry(office, "一部", "工行", 1);
    journalEntry(office, "二部", "现金", 1);
    journalEntry(office, "二部", "现金", 2);
    journalEntry(office, "", "旧帐", 1);
    office.frame->journalItem->trigger();
    auto* journal = The<JournalWindow>();
    QVERIFY(journal);
    QCOMPARE(tabs(journal), QStringList{"工行"});
    QCOMPARE(DataModule1->ZhangCe->recordCount(), 1);
    // The cheque register and any other window of the unit hear of the switch.
    QSignalSpy switched(&Announce(), &Announcements::unitSwitched);

    signInFromTheMenu(office, person, unit, "甲", "pw1");
    QCOMPARE(St.UnitName, unit);
    QVERIFY(!St.UnitName.isNull());  // bound as the empty name, not NULL
    QCOMPARE(office.frame->panelText(4), unit);
    QCOMPARE(tabs(journal), accounts);
    QCOMPARE(journal->SelectedTab(), accounts[0]);
    QCOMPARE(DataModule1->ZhangCe->recordCount(), entries);
    QCOMPARE(journal->CountBox->text(), QString::number(entries));
    QCOMPARE(switched.count(), 1);
    QCOMPARE(person.texts(), QStringList());
}


void TestOperators::aWindowLeftOpenMeetsTheNextOperatorsGate_data()
{
    QTest::addColumn<QString>("first");  // opens 日记帐
    QTest::addColumn<QString>("next");   // signs in while it stays open, then chooses 日记帐
    QTest::addColumn<QString>("typed");  // at the next operator's gate
    QTest::addColumn<bool>("kept");      // the window left open stays his
    QTest::addColumn<bool>("opened");    // 日记帐 is open after his choice
    QTest::addColumn<QStringList>("messages");
    // 戊 and 丁 open 日记帐 without a password, 乙 with one.
    QTest::newRow("to a gate, right password") << "戊" << "乙" << "pw乙" << false << true << QStringList();
    QTest::newRow("to a gate, wrong password") << "戊" << "乙" << "x" << false << false
                                               << QStringList{"密码错误！不能打开窗口！"};
    QTest::newRow("to a gate, cancelled") << "戊" << "乙" << "<cancel>" << false << false << QStringList();
    QTest::newRow("to no gate") << "戊" << "丁" << "" << true << true << QStringList();
    QTest::newRow("the same operator again") << "乙" << "乙" << "" << true << true << QStringList();
}

void TestOperators::aWindowLeftOpenMeetsTheNextOperatorsGate()
{
    QFETCH(QString, first);
    QFETCH(QString, next);
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    QFETCH(bool, opened);
    QFETCH(QStringList, messages);
    Office office;
    addOperator(office, "戊", hashOf("pw戊"), {"日记帐密码"});
    addOperator(office, "乙", hashOf("pw乙"));
    addOperator(office, "丁", hashOf("pw丁"), {"日记帐密码"});
    Person person;
    signInFromTheMenu(office, person, "", first, "pw" + first);
    person.gateAnswers = {"pw" + first};
    office.frame->journalItem->trigger();
    QPointer<QWidget> leftOpen = FindForm("form10");
    QVERIFY(leftOpen);

    signInFromTheMenu(office, person, "", next, "pw" + next);
    QCOMPARE(St.Operator, next);
    settle();
    QCOMPARE(bool(leftOpen), kept);

    person.prompts = 0;
    person.gateAnswers = {typed};
    office.frame->journalItem->trigger();
    settle();
    QCOMPARE(person.prompts, kept ? 0 : 1);
    QCOMPARE(bool(FindForm("form10")), opened);
    if (kept)
        QCOMPARE(FindForm("form10"), leftOpen.data());
    QCOMPARE(person.texts(), messages);
}

void TestOperators::savingTheSignedInOperatorAppliesHisRightsAtOnce()
{
    Office office;
    const QStringList noGates{"单位资料密码", "凭证分类密码", "结算方式密码", "操作日期密码", "密码管理密码", "日记帐密码", "结算密码", "支票管理密码"};
    addOperator(office, "管理员", hashOf("pw1"), noGates);
    addOperator(office, "乙", hashOf("pw2"), noGates);
    Person person;
    signInFromTheMenu(office, person, "", "管理员", "pw1");
    office.frame->journalItem->trigger();
    QPointer<QWidget> journal = FindForm("form10");
    QPointer<OperatorList> list = office.openList();
    QVERIFY(journal && list);

    // 管理员 takes 日记帐使用 from himself.
    auto change = [&](const QString& name, bool journalUse) {
        QVERIFY(DataModule1->SetPassword->locate({"操作员"}, {name}));
        person.steps << [journalUse] {
            The<OperatorEditor>()->flagBox(QStringLiteral("日记帐使用"))->setChecked(journalUse);
            The<OperatorEditor>()->okButton->click();
        };
        list->Buttons[1]->click();  // 更改
        settle();
    };
    change("管理员", false);
    QVERIFY(!office.frame->journalItem->isEnabled());
    QVERIFY(!journal);  // gone with the right
    QVERIFY(list);      // 密码管理 he still may use

    // Another operator's row leaves his rights as they are.
    change("乙", true);
    QVERIFY(!office.frame->journalItem->isEnabled());

    change("管理员", true);
    QVERIFY(office.frame->journalItem->isEnabled());
    office.frame->journalItem->trigger();
    QVERIFY(FindForm("form10"));
    QCOMPARE(person.texts(), QStringList());
}

void TestOperators::withoutHisRowTheOperatorSignsInFirst_data()
{
    QTest::addColumn<bool>("operators");  // 甲 (signed in) and 乙 in the books; else none
    QTest::newRow("his own row deleted") << true;
    QTest::newRow("the first operator added") << false;
}

void TestOperators::withoutHisRowTheOperatorSignsInFirst()
{
    QFETCH(bool, operators);
    Office office;
    Person person;
    if (operators) {
        addOperator(office, "甲", hashOf("pw1"), {"日记帐密码", "密码管理密码"});
        addOperator(office, "乙", hashOf("pw2"), {"日记帐使用"});
        signInFromTheMenu(office, person, "", "甲", "pw1");
    }
    office.frame->journalItem->trigger();
    QPointer<QWidget> journal = FindForm("form10");
    QPointer<OperatorList> list = office.openList();
    QVERIFY(journal && list);
    if (operators) {
        QVERIFY(DataModule1->SetPassword->locate({"操作员"}, {"甲"}));
        list->Buttons[2]->click();  // 删除, and yes
        QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
        person.clear();
    } else {
        person.steps << [] {
            The<OperatorEditor>()->flagBox(QStringLiteral("日记帐使用"))->setChecked(false);
            typeOperator("乙", "pw2", "pw2");
            The<OperatorEditor>()->reject();
        };
        list->Buttons[0]->click();  // 新增
    }
    settle();
    // No window stays open on rights nobody has now; every item leads to the sign-in.
    QVERIFY(!journal);
    QVERIFY(!list);
    QCOMPARE(office.enabled(), QList<bool>(8, true));

    // Each module asks for the sign-in first; leaving it opens nothing.
    person.prompts = 0;
    person.gateAnswers = {"pw2"};
    person.shown.clear();
    office.frame->journalItem->trigger();
    office.frame->monthClosingItem->trigger();  // 结帐, a modal dialog
    QCOMPARE(person.shown, (QStringList{"Form25", "Form25"}));
    QVERIFY(!FindForm("form10"));
    QCOMPARE(person.prompts, 0);

    // Signed in through it, the module must be the new operator's: 乙 may not use 日记帐.
    person.shown.clear();
    person.steps << signInStep("", "乙", "pw2");
    office.frame->journalItem->trigger();
    QCOMPARE(person.shown, QStringList{"Form25"});
    QCOMPARE(St.Operator, QStringLiteral("乙"));
    QVERIFY(!office.frame->journalItem->isEnabled());
    QVERIFY(!FindForm("form10"));
    // 结帐 is his, behind his gate.
    office.frame->monthClosingItem->trigger();
    QCOMPARE(person.prompts, 1);
    QCOMPARE(person.shown, (QStringList{"Form25", "Form17"}));
    // The first operator added was asked for first (and answered yes).
    QCOMPARE(person.texts(), operators ? QStringList() : QStringList{FirstOperatorQuestion()});
}

// ---------------------------------------------------------------------------

void TestOperators::passwordChange_data()
{
    QTest::addColumn<QString>("books");  // "hashed" or "as typed"
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    // The books hold "tom" (password t1) before "Tom" (T2); Tom is signed in.
    QTest::newRow("right current password") << "hashed" << "T2" << "新n1" << "新n1" << "";
    QTest::newRow("current password stored as typed") << "as typed" << "T2" << "新n1" << "新n1" << "";
    QTest::newRow("another operator's password") << "hashed" << "t1" << "新n1" << "新n1" << "原密码错误！请重输！";
    QTest::newRow("no current password") << "hashed" << "" << "新n1" << "新n1" << "原密码错误！请重输！";
    QTest::newRow("mismatch") << "hashed" << "T2" << "新n1" << "新n2" << "密码确认错误！请重输！";
}

void TestOperators::passwordChange()
{
    QFETCH(QString, books);
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    Office office;
    addOperator(office, "tom", hashOf("t1"));
    addOperator(office, "Tom", books == "as typed" ? QString("T2") : hashOf("T2"));
    St.Operator = "Tom";
    const QString table = operatorTable();
    const QString tom = office.stored("tom");
    Person person;
    person.steps << [&] {
        The<PasswordDialog>()->oldPasswordEdit->setText(current);
        The<PasswordDialog>()->passwordEdit->setText(fresh);
        The<PasswordDialog>()->confirmEdit->setText(confirmation);
        The<PasswordDialog>()->okButton->click();
    };
    office.frame->passwordItem->trigger();  // 密码, without a gate

    QCOMPARE(person.shown, QStringList{"Form24"});
    QCOMPARE(person.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(person.beeps, message.isEmpty() ? 0 : 1);
    QCOMPARE(The<PasswordDialog>()->result(), int(message.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
    if (!message.isEmpty()) {
        QCOMPARE(person.messages[0].title, QStringLiteral("更改密码"));
        QCOMPARE(person.messages[0].flags, 48);
    }
    if (message.isEmpty()) {
        const QString stored = office.stored("Tom");
        QVERIFY2(IsPasswordHash(stored), qPrintable(stored));
        QVERIFY(CheckPassword(fresh, stored));
        QCOMPARE(office.stored("tom"), tom);  // the name is compared exactly
        for (EditX* field : {The<PasswordDialog>()->oldPasswordEdit, The<PasswordDialog>()->passwordEdit, The<PasswordDialog>()->confirmEdit})
            QVERIFY(field->text().isEmpty());
    } else {
        QCOMPARE(operatorTable(), table);
    }
}

// Without operators there is nobody to switch to and no password to change:
// both items say so and tell where operators are added, and show no dialog.
void TestOperators::withoutOperatorsSignInAndPasswordTellHowToAddOne_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::newRow("注销") << "N14" << "注销";
    QTest::newRow("密码") << "N12" << "更改密码";
}

void TestOperators::withoutOperatorsSignInAndPasswordTellHowToAddOne()
{
    QFETCH(QString, item);
    QFETCH(QString, title);
    Office office;
    Person person;
    office.frame->findChild<QAction*>(item)->trigger();
    QCOMPARE(person.shown, QStringList());
    QCOMPARE(person.texts(), QStringList{"还没有操作员！要设操作员，请在“设置”菜单的“密码管理”中按“新增”。"});
    QCOMPARE(person.messages[0].title, title);
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(operatorTable(), QString());
    QCOMPARE(St.Operator, QStringLiteral(""));
    QCOMPARE(St.UnitName, Office::kUnit);

    // Once there is an operator, the item does its work again.
    addOperator(office, "甲", hashOf("pw1"));
    person.clear();
    office.frame->findChild<QAction*>(item)->trigger();
    QCOMPARE(person.shown, QStringList{item == "N14" ? "Form25" : "Form24"});
    QCOMPARE(person.texts(), QStringList());
}

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
