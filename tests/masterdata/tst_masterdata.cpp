// The master lists: units, voucher categories and settlement methods with
// their editors, the listing reports and the account book cover.

#include "Person.h"
#include "PrintedPages.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalWindow.h"
#include "journal/AccountEditor.h"
#include "masterdata/MasterList.h"
#include "masterdata/CoverReport.h"
#include "masterdata/CategoryListing.h"
#include "masterdata/UnitList.h"
#include "masterdata/Units.h"
#include "masterdata/UnitEditor.h"
#include "operators/Operators.h"
#include "masterdata/CoverDialog.h"
#include "masterdata/CategoryList.h"
#include "masterdata/MethodList.h"
#include "masterdata/MethodEditor.h"
#include "masterdata/CategoryEditor.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Forms.h"
#include "platform/MsgBox.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class Office : public TestBooks {
public:
    Office()
    {
        openDataModule();
        frame = std::make_unique<MainWindow>();
        CreateDialogs(frame.get());
        // As the start leaves books without operators or units: nobody signed in, no unit.
        St.Operator = QStringLiteral("");
        St.UnitName = QStringLiteral("");
    }
    ~Office() { frame.reset(); }
    std::unique_ptr<MainWindow> frame;
};

QAction* menuItem(Office& office, const QString& form)
{
    return form == "form2" ? office.frame->unitsItem : form == "form4" ? office.frame->categoriesItem : office.frame->methodsItem;
}

MasterList* openList(Office& office, const QString& form)
{
    menuItem(office, form)->trigger();
    return qobject_cast<MasterList*>(FindForm(form));
}

const MasterMember& memberOf(const QString& form)
{
    return form == "form2" ? UnitMember() : form == "form4" ? CategoryMember() : MethodMember();
}

// Types the texts into the editor's fields in order and presses 确定.
void typeRow(MasterEditor* editor, const QStringList& texts)
{
    for (int i = 0; i < editor->Edits.size(); ++i)
        editor->Edits[i]->setText(texts.value(i));
    editor->okButton->click();
}

// A row of the member: the number (or 纳税编号), the name, then the rest.
QStringList rowTexts(const QString& form, const QString& number, const QString& name)
{
    if (form == "form2")
        return {number, name, "地址" + name, "电话", "银行", "帐号", "备注" + name};
    return {number, name, "备注" + name};
}

QString table(TestBooks& books, const QString& tableName, const QString& columns)
{
    // A row whose text is null (one of the columns is) is left out.
    return books.joined(QStringLiteral("select r from (select %1 as r, rowid from %2) as t where r is not null order by rowid")
                            .arg(columns, tableName),
                        {}, ";");
}

QString columnsOf(const QString& form)
{
    return form == "form2" ? "纳税编号 || ',' || 单位名称 || ',' || 备注"
           : form == "form4" ? "编号 || ',' || 分类名称 || ',' || 备注"
                             : "编号 || ',' || 结算名称 || ',' || 备注";
}

QString tableOf(const QString& form) { return QString::fromUtf8(memberOf(form).caption); }

}  // namespace

class TestMasterData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }  // the reports' 宋体, whose text copies out intact
    void listPattern_data();
    void listPattern();
    void emptyList_data();
    void emptyList();

    void unitNames_data();
    void unitNames();
    void renameCarriesTheBooks();
    void unitWithBooksIsKept_data();
    void unitWithBooksIsKept();
    void firstModuleAsksForTheFirstUnit_data();
    void firstModuleAsksForTheFirstUnit();
    void dailyFundsAsksForTheFirstUnit_data();
    void dailyFundsAsksForTheFirstUnit();
    void theFirstUnitTakesOverTheBooksKeptWithoutOne_data();
    void theFirstUnitTakesOverTheBooksKeptWithoutOne();

    void listingPages_data();
    void listingPages();

    void cover_data();
    void cover();
    void coverKeepsTheDate();
};

void TestMasterData::listPattern_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("columns");
    QTest::newRow("units") << "form2" << "单位设置" << 7;
    QTest::newRow("categories") << "form4" << "凭证分类" << 3;
    QTest::newRow("settlement methods") << "form7" << "结算方式" << 3;
}

void TestMasterData::listPattern()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(int, columns);
    Office office;
    Person person;
    MasterList* list = openList(office, form);
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), caption);
    MasterEditor* editor = list->editor();
    QCOMPARE(editor->Edits.size(), columns);

    // 新增: the editor stays open, emptied after each save.
    QStringList emptiedAfter;
    person.steps << [&] {
        for (const auto& [number, name] : {std::pair{"1", "甲"}, std::pair{"2", "乙"}, std::pair{"3", "丙"}}) {
            typeRow(editor, rowTexts(form, number, name));
            QStringList left;
            for (EditX* e : editor->Edits)
                left << e->text();
            emptiedAfter << left.join("");
        }
    };
    list->Buttons[0]->click();
    QCOMPARE(editor->windowTitle(), QStringLiteral("新增"));
    QCOMPARE(editor->result(), int(QDialog::Rejected));  // open until closed
    QCOMPARE(emptiedAfter, QStringList({"", "", ""}));
    QCOMPARE(table(office, tableOf(form), columnsOf(form)),
             QStringLiteral("1,甲,备注甲;2,乙,备注乙;3,丙,备注丙"));
    QCOMPARE(list->CountBox->text(), QStringLiteral("3"));

    // 更改 of the second row: the fields show it; the editor closes after the save.
    QStringList shownFields;
    person.steps << [&] {
        for (EditX* e : editor->Edits)
            shownFields << e->text();
        typeRow(editor, rowTexts(form, "22", "乙乙"));
    };
    list->rows()->moveTo(1);
    list->Buttons[1]->click();
    QCOMPARE(editor->windowTitle(), QStringLiteral("更改"));
    QCOMPARE(shownFields, rowTexts(form, "2", "乙"));
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(table(office, tableOf(form), columnsOf(form)), QStringLiteral("1,甲,备注甲;22,乙乙,备注乙乙;3,丙,备注丙"));

    // 删除 asks; no keeps the row, yes deletes it.
    person.answers << IDNO << IDYES;
    list->rows()->moveTo(0);
    list->Buttons[2]->click();
    list->Buttons[2]->click();
    QCOMPARE(person.texts(), QStringList({"请问是否要删除？", "请问是否要删除？"}));
    QCOMPARE(person.messages[0].title, caption);
    QCOMPARE(person.messages[0].flags, 36);
    QCOMPARE(table(office, tableOf(form), columnsOf(form)), QStringLiteral("22,乙乙,备注乙乙;3,丙,备注丙"));
    QCOMPARE(list->CountBox->text(), QStringLiteral("2"));

    // The widths the user leaves are kept in 网格 and come back.
    QCOMPARE(list->rowsGrid->columnCount(), columns);
    for (int c = 0; c < columns; ++c)
        QVERIFY(!list->rowsGrid->isColumnHidden(c));
    list->rowsGrid->setColumnWidth(columns - 1, 77);
    office.frame->MDIClient->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!FindForm(form));
    QCOMPARE(office.scalar("select Size from 网格 where Name = ? and Numbers = ?", {caption, columns - 1}).toInt(), 77);
    list = openList(office, form);
    QVERIFY(list);
    QCOMPARE(list->rowsGrid->columnWidth(columns - 1), 77);
}

void TestMasterData::emptyList_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("change");
    QTest::newRow("units") << "form2" << "没有资料可能更改！";
    QTest::newRow("categories") << "form4" << "没有资料可以更改！";
    QTest::newRow("settlement methods") << "form7" << "没有资料可以更改！";
}

void TestMasterData::emptyList()
{
    QFETCH(QString, form);
    QFETCH(QString, change);
    Office office;
    Person person;
    const int& previews = person.previews;
    MasterList* list = openList(office, form);
    QVERIFY(list);
    QCOMPARE(list->CountBox->text(), QStringLiteral("0"));
    for (int b = 1; b <= 3; ++b)
        list->Buttons[b]->click();
    QCOMPARE(person.texts(), QStringList({change, "没有资料可以删除！", "没有资料，不能打印！"}));
    QCOMPARE(person.beeps, 3);
    for (const ShownMessage& m : person.messages) {
        QCOMPARE(m.title, list->windowTitle());
        QCOMPARE(m.flags, 48);
    }
    // Books without units ask for the first one as the unit list opens; left, the list stays empty.
    QCOMPARE(person.shown, form == "form2" ? QStringList{"Form3"} : QStringList());
    QCOMPARE(previews, 0);
}

// ---------------------------------------------------------------------------

void TestMasterData::unitNames_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");  // empty: stored
    const QString taken = "单位名称已存在，请重新输入！", empty = "单位名称不能为空，请重新输入！";
    QTest::newRow("new, another unit's name") << "新增" << "二部" << taken;
    QTest::newRow("new, a free name") << "新增" << "三部" << "";
    QTest::newRow("rename to another unit's name") << "更改" << "二部" << taken;
    QTest::newRow("change keeping its own name") << "更改" << "一部" << "";
    // A unit without a name would stand as a blank line in the sign-in's list.
    QTest::newRow("new, no name") << "新增" << "" << empty;
    QTest::newRow("new, blanks") << "新增" << "  " << empty;
    QTest::newRow("rename to no name") << "更改" << "" << empty;
}

void TestMasterData::unitNames()
{
    QFETCH(QString, mode);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    Office office;
    office.addUnit("一部");
    office.addUnit("二部");
    office.exec("insert into 日记帐菜单 (单位名称, 科目名称, 分类) values ('一部', '现金', '现金')");
    Person person;
    MasterList* list = openList(office, "form2");
    person.steps << [&] { typeRow(The<UnitEditor>(), {"", name, "新地址"}); };
    list->rows()->moveTo(0);
    list->Buttons[mode == "新增" ? 0 : 1]->click();
    const QString units = table(office, "单位设置", "单位名称 || ',' || 地址");
    if (!refusal.isEmpty()) {
        QCOMPARE(person.texts(), QStringList{refusal});
        QCOMPARE(person.messages[0].flags, 48);
        QCOMPARE(person.messages[0].title, mode);
        QCOMPARE(person.beeps, 1);
        QCOMPARE(units, QString());  // the 地址 columns are still empty: nothing written
        QCOMPARE(office.scalar("select count(*) from 单位设置").toInt(), 2);
        QCOMPARE(The<UnitEditor>()->result(), int(QDialog::Rejected));
    } else {
        QCOMPARE(person.texts(), QStringList());
        QCOMPARE(office.scalar("select count(*) from 单位设置 where 地址 = '新地址' and 单位名称 = ?", {name}).toInt(), 1);
    }
    QCOMPARE(office.scalar("select 单位名称 from 日记帐菜单").toString(), QStringLiteral("一部"));
}

// Books without units, as delivered: the first module that keeps its rows
// under a unit (or the unit list itself) asks for the first unit in the
// unit editor, and the program then works in it.
void TestMasterData::firstModuleAsksForTheFirstUnit_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");  // typed into 单位名称; empty: the editor is left with 取消
    QTest::addColumn<QString>("told");  // the title of the notice before the editor; empty: none
    QTest::newRow("日记帐") << "N8" << "form10" << "青松公司" << "日记帐";
    QTest::newRow("日记帐, left") << "N8" << "form10" << "" << "日记帐";
    QTest::newRow("支票管理") << "N16" << "form26" << "青松公司" << "支票管理";
    QTest::newRow("支票管理, left") << "N16" << "form26" << "" << "支票管理";
    QTest::newRow("单位资料") << "N4" << "form2" << "青松公司" << "";
    QTest::newRow("单位资料, left") << "N4" << "form2" << "" << "";
}

// 资金日报表 reports the current unit's books: on books without units it asks
// for the first unit as 日记帐 does, and its dialog follows only once there is one.
void TestMasterData::dailyFundsAsksForTheFirstUnit_data()
{
    QTest::addColumn<QString>("name");  // typed into 单位名称; empty: the editor is left with 取消
    QTest::newRow("a unit, then the dialog") << "青松公司";
    QTest::newRow("left: nothing opens") << "";
}

void TestMasterData::dailyFundsAsksForTheFirstUnit()
{
    QFETCH(QString, name);
    Office office;
    ShowOperatorInFrame();
    Person person;
    person.steps << [&] {
        UnitEditor* editor = The<UnitEditor>();
        if (name.isEmpty())
            editor->cancelButton->click();
        else
            typeRow(editor, {"", name});
    };
    office.frame->dailyFundsItem->trigger();

    QCOMPARE(person.texts(), QStringList{"还没有单位！请先新增第一个单位。"});
    QCOMPARE(person.messages[0].title, QStringLiteral("资金日报表"));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(person.shown, name.isEmpty() ? QStringList{"Form3"} : QStringList({"Form3", "DailyFundsDialog"}));
    QCOMPARE(table(office, "单位设置", "单位名称"), name);
    QCOMPARE(St.UnitName, name);
    QCOMPARE(office.frame->panelText(4), name);
}

void TestMasterData::firstModuleAsksForTheFirstUnit()
{
    QFETCH(QString, item);
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, told);
    Office office;
    St.UnitName = QStringLiteral("");  // as the start leaves books without units
    ShowOperatorInFrame();
    Person person;
    QString caption;
    bool adding = false;
    int result = -1;
    person.steps << [&] {
        UnitEditor* editor = The<UnitEditor>();
        caption = editor->windowTitle();
        adding = editor->adding();
        if (name.isEmpty())
            editor->cancelButton->click();  // 取消
        else
            typeRow(editor, {"", name});
        result = editor->result();
    };
    office.frame->findChild<QAction*>(item)->trigger();

    QCOMPARE(person.shown, QStringList{"Form3"});
    QCOMPARE(caption, QStringLiteral("新增"));
    QVERIFY(adding);
    QCOMPARE(person.texts(), told.isEmpty() ? QStringList() : QStringList{"还没有单位！请先新增第一个单位。"});
    QCOMPARE(person.beeps, told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QCOMPARE(person.messages[0].title, told);
        QCOMPARE(person.messages[0].flags, 48);
    }
    QCOMPARE(table(office, "单位设置", "单位名称"), name);
    QCOMPARE(St.UnitName, name);
    QCOMPARE(office.frame->panelText(4), name);
    // The journal and the cheques open once there is a unit; the unit list opens anyway.
    QCOMPARE(bool(FindForm(form)), form == "form2" || !name.isEmpty());
    if (name.isEmpty())
        return;
    // The editor asked for one unit and closed with it.
    QCOMPARE(result, int(QDialog::Accepted));
    if (form != "form10")
        return;
    // An account added at once, by the journal's context menu, is the new unit's.
    JournalWindow* journal = The<JournalWindow>();
    person.steps << [] {
        The<AccountEditor>()->nameEdit->setText(QStringLiteral("工行"));
        The<AccountEditor>()->okButton->click();
    };
    journal->addAccountAction->trigger();
    QCOMPARE(table(office, "日记帐菜单", "单位名称 || '/' || 科目名称"), QStringLiteral("青松公司/工行"));
    QCOMPARE(journal->accountTabs->count(), 1);
    QCOMPARE(journal->accountTabs->tabText(0), QStringLiteral("工行"));
}

// Books kept before there was any unit carry one name that no list shows;
// the first unit takes them over, so that the journal shows them in it.
void TestMasterData::theFirstUnitTakesOverTheBooksKeptWithoutOne_data()
{
    QTest::addColumn<QStringList>("units");  // in the list before
    QTest::addColumn<QStringList>("kept");   // the unit names the books carry
    QTest::addColumn<QString>("after");      // the names they carry after 二部 is added
    QTest::newRow("nothing kept") << QStringList() << QStringList() << "";
    QTest::newRow("kept under one name") << QStringList() << QStringList{"青石工作组"} << "二部";
    QTest::newRow("kept under the new name") << QStringList() << QStringList{"二部"} << "二部";
    QTest::newRow("kept under two names") << QStringList() << QStringList{"青石工作组", "旧单位"} << "旧单位;青石工作组";
    QTest::newRow("not the first unit") << QStringList{"一部"} << QStringList{"一部"} << "一部";
}

void TestMasterData::theFirstUnitTakesOverTheBooksKeptWithoutOne()
{
    QFETCH(QStringList, units);
    QFETCH(QStringList, kept);
    QFETCH(QString, after);
    Office office;
    for (const QString& unit : units)
        office.addUnit(unit);
    for (const QString& unit : kept) {
        office.exec("insert into 日记帐菜单 (单位名称, 科目名称, 分类) values (?, '工行', '银行')", {unit});
        office.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 凭证编号, 借方, 贷方, 结帐, 日期)"
                    " values (?, '工行', 2004, 3, 1, 1, 5, 0, 0, '2004-03-01')", {unit});
        office.exec("insert into 银行余额调节表 (单位名称) values (?)", {unit});
        office.exec("insert into 支票管理 (单位名称) values (?)", {unit});
    }
    St.UnitName = units.isEmpty() ? QStringLiteral("") : units.first();
    Person person;
    person.steps << [] { typeRow(The<UnitEditor>(), {"", "二部"}); };
    MasterList* list = openList(office, "form2");  // books without units ask at once
    QVERIFY(list);
    if (!units.isEmpty())
        list->Buttons[0]->click();  // 新增
    QCOMPARE(person.shown, QStringList{"Form3"});
    QCOMPARE(person.texts(), QStringList());
    const QString names = "select distinct 单位名称 from %1 order by 1";
    for (const QString t : {"日记帐菜单", "日记帐", "银行余额调节表", "支票管理", "日记帐月计"})
        QCOMPARE(office.joined(names.arg(t), {}, ";"), after);
    // The unit worked in is the first one; a further unit does not change it.
    QCOMPARE(St.UnitName, units.isEmpty() ? QStringLiteral("二部") : units.first());
}

void TestMasterData::renameCarriesTheBooks()
{
    Office office;
    office.addUnit("一部");
    office.addUnit("二部");
    for (const QString unit : {"一部", "二部"}) {
        office.exec("insert into 日记帐菜单 (单位名称, 科目名称, 分类) values (?, ?, '现金')", {unit, "现金" + unit});
        office.exec("insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 凭证编号, 借方, 贷方, 结帐, 日期) values (?, ?, ?, ?, 1, 1, 5, 0, 0, ?)",
                    {unit, "现金" + unit, St.Year, St.Month, QDate(St.Year, St.Month, 1).toString("yyyy-MM-dd")});
        office.exec("insert into 银行余额调节表 (单位名称) values (?)", {unit});
        office.exec("insert into 支票管理 (单位名称) values (?)", {unit});
    }
    St.UnitName = "一部";
    ShowOperatorInFrame();
    Person person;
    office.frame->journalItem->trigger();
    JournalWindow* journal = The<JournalWindow>();
    QVERIFY(journal);
    QCOMPARE(journal->accountTabs->tabText(0), QStringLiteral("现金一部"));
    // An account the open window has not read yet: only a reload shows it.
    office.exec("insert into 日记帐菜单 (单位名称, 科目名称, 分类) values ('一部', '银行一部', '银行')");

    MasterList* list = openList(office, "form2");
    QVERIFY(list);
    person.steps << [&] { typeRow(The<UnitEditor>(), {"", "新一部"}); };
    list->rows()->moveTo(0);
    list->Buttons[1]->click();
    QCOMPARE(person.texts(), QStringList());
    for (const QString t : {"单位设置", "日记帐菜单", "日记帐", "银行余额调节表", "支票管理"})
        QCOMPARE(table(office, t, "单位名称"), t == QStringLiteral("日记帐菜单") ? QStringLiteral("新一部;二部;新一部") : QStringLiteral("新一部;二部"));
    QCOMPARE(St.UnitName, QStringLiteral("新一部"));
    QCOMPARE(office.frame->panelText(4), QStringLiteral("新一部"));
    // The journal shows the renamed unit's books, read again.
    QCOMPARE(journal->accountTabs->count(), 2);
    QCOMPARE(journal->accountTabs->tabText(0), QStringLiteral("现金一部"));

    // Renaming a unit that is not the current one leaves the current one alone.
    person.steps << [&] { typeRow(The<UnitEditor>(), {"", "新二部"}); };
    list->rows()->moveTo(1);
    list->Buttons[1]->click();
    QCOMPARE(table(office, "日记帐菜单", "单位名称"), QStringLiteral("新一部;新二部;新一部"));
    QCOMPARE(table(office, "支票管理", "单位名称"), QStringLiteral("新一部;新二部"));
    QCOMPARE(St.UnitName, QStringLiteral("新一部"));
}

void TestMasterData::unitWithBooksIsKept_data()
{
    QTest::addColumn<QString>("carrier");  // the table that carries the name; empty: none
    QTest::newRow("accounts") << "日记帐菜单";
    QTest::newRow("journal rows") << "日记帐";
    QTest::newRow("reconciliation items") << "银行余额调节表";
    QTest::newRow("cheques") << "支票管理";
    QTest::newRow("no books") << "";
}

void TestMasterData::unitWithBooksIsKept()
{
    QFETCH(QString, carrier);
    Office office;
    office.addUnit("一部");
    office.addUnit("二部");
    office.exec("insert into 日记帐菜单 (单位名称) values ('二部')");
    if (!carrier.isEmpty())
        office.exec(QStringLiteral("insert into %1 (单位名称) values ('一部')").arg(carrier));
    Person person;
    MasterList* list = openList(office, "form2");
    list->rows()->moveTo(0);
    list->Buttons[2]->click();
    if (carrier.isEmpty()) {
        QCOMPARE(person.texts(), QStringList{"请问是否要删除？"});
        QCOMPARE(table(office, "单位设置", "单位名称"), QStringLiteral("二部"));
    } else {
        QCOMPARE(person.texts(), QStringList{"该单位已有帐务资料，不能删除！"});
        QCOMPARE(person.messages[0].title, QStringLiteral("单位设置"));
        QCOMPARE(person.messages[0].flags, 48);
        QCOMPARE(person.beeps, 1);
        QCOMPARE(table(office, "单位设置", "单位名称"), QStringLiteral("一部;二部"));
    }
}

// ---------------------------------------------------------------------------

void TestMasterData::listingPages_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("wrapped");  // rows whose 备注 runs over several lines
    QTest::addColumn<int>("pages");
    QTest::newRow("35 rows") << "form4" << 35 << 0 << 1;
    QTest::newRow("36 rows") << "form4" << 36 << 0 << 2;
    QTest::newRow("70 rows") << "form7" << 70 << 0 << 2;
    QTest::newRow("35 rows, two wrapped") << "form7" << 35 << 2 << 2;
}

void TestMasterData::listingPages()
{
    REQUIRE_PDFTOTEXT();
    QFETCH(QString, form);
    QFETCH(int, rows);
    QFETCH(int, wrapped);
    QFETCH(int, pages);
    Office office;
    const QString name = form == "form4" ? "分类名称" : "结算名称";
    for (int i = 1; i <= rows; ++i)
        office.exec(QStringLiteral("insert into %1 (编号, %2, 备注) values (?, ?, ?)").arg(tableOf(form), name),
                    {i, QStringLiteral("名称%1").arg(i), i <= wrapped ? QString(60, QChar(0x5907)) : QStringLiteral("注%1").arg(i)});
    memberOf(form).rows()->reopen();
    Person person;
    QTemporaryDir dir;
    person.pdf = dir.filePath("listing.pdf");
    MasterList* list = openList(office, form);
    list->rows()->moveTo(rows - 1);
    list->Buttons[3]->click();
    QCOMPARE(person.previews, 1);
    const QList<PrintedPage>& printed = person.pages();
    QCOMPARE(printed.size(), pages);
    for (int p = 0; p < pages; ++p) {
        const PrintedPage& page = printed[p];
        QCOMPARE(page.line(10, 22).join(' '), tableOf(form));
        QCOMPARE(page.line(21, 28).join(' '), QStringLiteral("编号 分类名称 备注"));
        QCOMPARE(page.line(276, 287).join(' '), QStringLiteral("第 %1 - %2 页").arg(pages).arg(p + 1));
    }
    const QString firstRow = printed[0].line(28, 35).join(' ');
    if (wrapped)
        QVERIFY2(firstRow.startsWith(QStringLiteral("1 名称1 备备")), qPrintable(firstRow));
    else
        QCOMPARE(firstRow, QStringLiteral("1 名称1 注1"));
    QVERIFY(printed.last().text.contains(QStringLiteral("名称%1").arg(rows)));
    QCOMPARE(list->rows()->recNo(), 0);  // back on the first row
}

// ---------------------------------------------------------------------------

void TestMasterData::cover_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<int>("selected");
    QTest::newRow("one unit") << QStringList{"青石工作组"} << 0;
    QTest::newRow("several, the second selected") << QStringList{"一部", "二部", "三部"} << 1;
    QTest::newRow("several, the last selected") << QStringList{"一部", "二部", "三部"} << 2;
}

void TestMasterData::cover()
{
    REQUIRE_PDFTOTEXT();
    QFETCH(QStringList, units);
    QFETCH(int, selected);
    Office office;
    for (const QString& u : units)
        office.addUnit(u);
    Person person;
    QTemporaryDir dir;
    person.pdf = dir.filePath("cover.pdf");
    const QList<QList<PrintedPage>>& printed = person.printed;  // each preview's pages
    MasterList* list = openList(office, "form2");
    person.steps << [&] {
        QCOMPARE(The<CoverDialog>()->startDateEdit->date(), QDate(2003, 12, 18));
        const QStringList texts{"现金日记帐", "主任", "张三", "科长", "李四", "会计", "王五"};
        for (int i = 0; i < 7; ++i)
            The<CoverDialog>()->Edits[i]->setText(texts[i]);
        The<CoverDialog>()->startDateEdit->setDate(QDate(2026, 1, 5));
        The<CoverDialog>()->okButton->click();
        // The dialog stays open after the preview: 确定 once more prints the same cover.
        The<CoverDialog>()->okButton->click();
    };
    list->rows()->moveTo(selected);
    list->Buttons[3]->click();
    QCOMPARE(person.shown, QStringList{"Form31"});
    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed[0].size(), 1);
    QCOMPARE(printed[1].size(), 1);
    QCOMPARE(printed[1][0].text, printed[0][0].text);
    const PrintedPage& page = printed[0][0];
    QVERIFY2(page.text.contains("帐簿启用表") && page.text.contains("经管本帐簿人员一览表") && page.text.contains("贴印花处"),
             qPrintable(page.text));
    // Row 1 of the start-up table (24 mm below the band, which starts at the 10 mm margin).
    QCOMPARE(page.line(34, 39).join(' '), QStringLiteral("单位名称 %1 负责人 职务 姓名").arg(units[selected]));
    QCOMPARE(page.line(47, 52).join(' '), QStringLiteral("帐簿名称 现金日记帐 单位主管 主任 张三"));
    QCOMPARE(page.line(60, 65).join(' '), QStringLiteral("启用日期 2026-01-05 财务主管 科长 李四"));
    QCOMPARE(page.line(73, 78).join(' '), QStringLiteral("主办会计 会计 王五"));
    QCOMPARE(page.line(122, 127).join(' '), QStringLiteral("记帐人员 接管 移交 监交人员 备注"));
    QCOMPARE(list->rows()->recNo(), 0);  // back on the first row

    // 更改 then works on the first row.
    QString shownName;
    person.steps << [&] {
        shownName = The<UnitEditor>()->Edits[1]->text();
        The<UnitEditor>()->reject();
    };
    list->Buttons[1]->click();
    QCOMPARE(shownName, units[0]);
}

void TestMasterData::coverKeepsTheDate()
{
    Office office;
    office.addUnit("一部");
    Person person;
    MasterList* list = openList(office, "form2");
    QStringList fieldsAtSecondOpening;
    QDate dateAtSecondOpening;
    person.steps << [&] {
        The<CoverDialog>()->Edits[0]->setText("现金日记帐");
        The<CoverDialog>()->Edits[6]->setText("王五");
        The<CoverDialog>()->startDateEdit->setDate(QDate(2026, 3, 1));
        The<CoverDialog>()->okButton->click();
        The<CoverDialog>()->reject();
    };
    person.steps << [&] {
        for (EditX* e : The<CoverDialog>()->Edits)
            fieldsAtSecondOpening << e->text();
        dateAtSecondOpening = The<CoverDialog>()->startDateEdit->date();
    };
    list->Buttons[3]->click();
    list->Buttons[3]->click();
    QCOMPARE(fieldsAtSecondOpening, QStringList(7, QString()));
    QCOMPARE(dateAtSecondOpening, QDate(2026, 3, 1));
}

QTEST_MAIN(TestMasterData)
#include "tst_masterdata.moc"
