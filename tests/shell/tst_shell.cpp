// The shell: the delivered schema, the data module, start-up, the main
// window with its gate, the About box and the program-wide helpers.

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "shell/About.h"
#include "core/DataModule.h"
#include "core/ModuleTable.h"
#include "core/ProgramState.h"
#include "core/ListWindow.h"
#include "shell/MainWindow.h"
#include "core/Password.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "core/DatabaseErrors.h"
#include "shell/Startup.h"
#include "journal/MonthClosingDialog.h"
#include "shell/OperationDateDialog.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTextBrowser>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void schemaTablesAndPositions_data();
    void schemaTablesAndPositions();
    void gridHoldsTheDesignedWidths();
    void columnWidthRoundTrip();
    void connectionStringForAFolderWithChineseAndBlank();
    void databasePasswordIsKeptOutOfTheDeliveredSettings();
    void unopenableBooksEndTheProgram_data();
    void unopenableBooksEndTheProgram();
    void rowCountFollowsOnlyItsOwnList();
    void startUpEndsWithoutTheBooks();
    void explanationOfEachRefusal_data();
    void explanationOfEachRefusal();
    void refusalsOfRealBooksAreExplained_data();
    void refusalsOfRealBooksAreExplained();
    void folderTurnedReadOnlyWhileRunningLosesNothing();
    void readOnlyBooksOpenForViewingAfterOneNotice_data();
    void readOnlyBooksOpenForViewingAfterOneNotice();

    void secondInstanceIsRefused();
    void staleLockDoesNotBlock();
    void startUpSetsStateAndPanels();
    void withoutOperatorsTheFirstUnitIsWorkedIn_data();
    void withoutOperatorsTheFirstUnitIsWorkedIn();
    void everyModuleOpensByItsId();
    void menuComponentsAndGaugeLayout();
    void gate_data();
    void gate();
    void everyGateColumnIsInThePasswordTable_data();
    void everyGateColumnIsInThePasswordTable();
    void legacyPasswordRewrittenAfterFirstCheck();
    void openModuleBringsAnOpenWindowForwardWithoutGate();

    void daysInMonthText_data();
    void daysInMonthText();
    void memoryLine_data();
    void memoryLine();
    void aboutBoxComputesMemoryAndBookOnEachShowing();
    void uncaughtErrorShowsABoxAndTheProgramGoesOn();
    void qtsOwnTextsAreChinese();
    void closingTheMainWindowEndsTheProgramWithHelpOpen();
};

// ---------------------------------------------------------------------------

void TestShell::schemaTablesAndPositions_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("单位设置") << "单位设置" << QStringList{"纳税编号", "单位名称", "地址", "电话", "基本帐户行", "帐号", "备注"};
    QTest::newRow("凭证分类") << "凭证分类" << QStringList{"编号", "分类名称", "备注"};
    QTest::newRow("结算方式") << "结算方式" << QStringList{"编号", "结算名称", "备注"};
    QTest::newRow("日记帐菜单") << "日记帐菜单" << QStringList{"单位名称", "科目名称", "币种", "备注", "分类"};
    QTest::newRow("日记帐") << "日记帐"
                         << QStringList{"月", "日", "凭证编号", "摘要", "借方", "贷方", "方向", "凭证分类",
                                        "结算方式", "操作员", "备注", "单位名称", "科目名称", "结帐", "年", "日期",
                                        "对帐月"};
    QTest::newRow("日记帐打印") << "日记帐打印"
                           << QStringList{"月", "日", "凭证编号", "摘要", "备注", "借方", "贷方", "余额", "方向"};
    QTest::newRow("银行余额调节表") << "银行余额调节表"
                             << QStringList{"项目编号", "企业项目", "企业金额", "银行项目", "银行金额", "企业合计",
                                            "银行合计", "企业项目编号", "银行项目编号", "单位名称", "科目名称", "年", "月"};
    QTest::newRow("支票管理") << "支票管理"
                          << QStringList{"编号", "摘要", "金额", "票据帐号", "票据单位", "票据行", "收票日期",
                                         "处理日期", "备注", "分类", "单位名称", "入帐行", "打印日期", "打印人"};
    QTest::newRow("支票") << "支票" << QStringList{"帐号", "名称", "开户银行"};
    QTest::newRow("密码管理") << "密码管理"
                          << QStringList{"操作员", "密码", "单位资料密码", "单位资料使用", "凭证分类密码", "凭证分类使用",
                                         "结算方式密码", "结算方式使用", "操作日期密码", "操作日期使用", "密码管理密码",
                                         "密码管理使用", "日记帐密码", "日记帐使用", "结算密码", "结算使用",
                                         "支票管理密码", "支票管理使用"};
    QTest::newRow("网格") << "网格" << QStringList{"Name", "Numbers", "Size"};
}

void TestShell::schemaTablesAndPositions()
{
    SKIP_ON_SERVER();
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TestBooks books;
    books.openDataModule();
    Dataset ds(QStringLiteral("t"));
    ds.setConnectionName(DataModule1->ADOC);
    ds.setTable(table);
    ds.open();
    QCOMPARE(ds.fieldNames(), columns);
    // The eleven tables of the books, the month totals that the journal
    // keeps beside them with the two tables of their bulk load, and the bank
    // statements' lines and remembered columns, and the cheque layouts.
    QCOMPARE(books.scalar("select count(*) from sqlite_master where type = 'table'").toInt(), 17);
    QCOMPARE(books.scalar("select group_concat(name, ',') from (select name from sqlite_master where type = 'table'"
                          " and name like '日记帐月计%' order by name)")
                 .toString(),
             QStringLiteral("日记帐月计,日记帐月计_待算,日记帐月计_暂停"));
}

void TestShell::gridHoldsTheDesignedWidths()
{
    TestBooks books;
    books.openDataModule();
    QCOMPARE(books.scalar("select count(*) from 网格").toInt(), 49);
    const QList<QPair<QString, int>> lists = {{"单位设置", 7}, {"凭证分类", 3}, {"结算方式", 3}, {"日记帐", 12},
                                              {"银行余额调节表", 5}, {"密码管理", 1}, {"支票管理", 9}, {"支票查找", 9}};
    for (const auto& [name, count] : lists) {
        QCOMPARE(books.scalar("select count(*) from 网格 where Name = ? and Size > 0", {name}).toInt(), count);
        QCOMPARE(books.scalar("select min(Numbers) || '-' || max(Numbers) from 网格 where Name = ?", {name}).toString(),
                 QStringLiteral("0-%1").arg(count - 1));
    }
}

void TestShell::columnWidthRoundTrip()
{
    TestBooks books;
    books.openDataModule();
    QCOMPARE(DataModule1->GetColumnWidth("日记帐", 3), std::optional<int>(220));
    DataModule1->SaveColumnWidth("日记帐", 3, 301);
    books.openDataModule();  // as on the next start
    QCOMPARE(DataModule1->GetColumnWidth("日记帐", 3), std::optional<int>(301));

    // No row, or an empty Size: the window keeps its designed width.
    QCOMPARE(DataModule1->GetColumnWidth("日记帐", 12), std::nullopt);
    DataModule1->SaveColumnWidth("日记帐", 12, 50);
    QCOMPARE(books.scalar("select count(*) from 网格").toInt(), 49);
    books.exec("update 网格 set Size = null where Name = ?", {QStringLiteral("密码管理")});
    books.openDataModule();
    QCOMPARE(DataModule1->GetColumnWidth("密码管理", 0), std::nullopt);
}

void TestShell::connectionStringForAFolderWithChineseAndBlank()
{
    SKIP_ON_SERVER();
    QCOMPARE(ConnectionString(QStringLiteral("/home/出纳 甲/松果簿/"), QStringLiteral("kestrelmoonfig42x")),
             QStringLiteral("Provider=MSDASQL.1;Persist Security Info=True;Extended Properties=\""
                            "DBQ=/home/出纳 甲/松果簿/songguobu.MDB;;Driver={Microsoft Access Driver (*.mdb)};"
                            "DriverId=281;FIL=MS Access;PageTimeout=5;PWD=kestrelmoonfig42x;SafeTransactions=0;"
                            "Threads=3;UserCommitSync=Yes;\""));
}

// The Access file's password of an ODBC configuration is a setting whose
// default is built in; the delivered settings, which a cashier edits for the
// About box, do not show it.
void TestShell::databasePasswordIsKeptOutOfTheDeliveredSettings()
{
    QFile delivered(SGB_SOURCE_DIR "/db/songguobu.ini");
    QVERIFY(delivered.open(QIODevice::ReadOnly));
    QVERIFY(!delivered.readAll().contains("kestrelmoonfig42x"));
    const QSettings ini(delivered.fileName(), QSettings::IniFormat);
    QVERIFY(!ini.contains("Database/Password"));
    QCOMPARE(ini.value("Database/Driver").toString(), QStringLiteral("QSQLITE"));

    TestBooks books;
    QFile::remove(books.folder() + "songguobu.ini");
    QVERIFY(QFile::copy(delivered.fileName(), books.folder() + "songguobu.ini"));
    QCOMPARE(DatabasePassword(), QStringLiteral("kestrelmoonfig42x"));
    QSettings(books.folder() + "songguobu.ini", QSettings::IniFormat).setValue("Database/Password", "另一个密码");
    QCOMPARE(DatabasePassword(), QStringLiteral("另一个密码"));
}

void TestShell::unopenableBooksEndTheProgram_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("missing table") << "table";
    QTest::newRow("a driver this machine lacks") << "driver";
}

void TestShell::unopenableBooksEndTheProgram()
{
    SKIP_ON_SERVER();
    QFETCH(QString, damage);
    TestBooks books;
    if (damage == "table") {
        books.openDataModule();
        books.exec("drop table 支票");
        delete DataModule1;
    } else if (damage == "driver") {
        QSettings(books.folder() + "songguobu.ini", QSettings::IniFormat).setValue("Database/Driver", "QNOSUCH");
    } else {
        QFile::remove(books.dbPath());
        if (damage == "garbage") {
            QFile f(books.dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
    }
    MessageRecorder person;
    QCOMPARE(TDataModule1::Create(), nullptr);
    QCOMPARE(person.messages.size(), 1);
    // The first line as it always was, then why, in Chinese.
    const QString why = damage == "missing" ? "找不到帐簿文件"
                        : damage == "driver" ? "找不到数据库驱动程序“QNOSUCH”"
                                             : "不是松果簿的帐簿";
    QVERIFY2(person.messages[0].text.startsWith(QStringLiteral("连接数据库失败！\n")) && person.messages[0].text.contains(why),
             qPrintable(person.messages[0].text));
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(DataModule1, nullptr);
    if (damage == "missing")
        QVERIFY(!QFile::exists(books.dbPath()));  // no empty books made in their place
}

namespace {
// A list window with nothing of its own but its rows.
class PlainList : public ListWindow {
public:
    PlainList(const QString& name, Dataset* rows) : ListWindow(name, name, {300, 200})
    {
        makeGrid(this, rows, name, {50});
        makeCountBox(this, {0, 0}, {60, 0, 50, 20});
    }
    void buttonClicked(ListCommand) override {}
};
}  // namespace

void TestShell::rowCountFollowsOnlyItsOwnList()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 密码管理 (操作员) values (?), (?), (?)", {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    books.exec("insert into 结算方式 (编号) values (1)");
    PlainList operators("operators", DataModule1->SetPassword), methods("methods", DataModule1->SetJieShuan);
    operators.countBox()->setText("-");
    methods.countBox()->setText("-");
    DataModule1->SetPassword->reopen();
    DataModule1->SetJieShuan->reopen();

    DataModule1->SetPassword->next();
    QCOMPARE(operators.countBox()->text(), QStringLiteral("3"));
    QCOMPARE(methods.countBox()->text(), QStringLiteral("-"));
    DataModule1->SetJieShuan->last();
    QCOMPARE(methods.countBox()->text(), QStringLiteral("1"));
}

void TestShell::startUpEndsWithoutTheBooks()
{
    SKIP_ON_SERVER();
    TestBooks books;
    QFile::remove(books.dbPath());
    MessageRecorder person;
    QVERIFY(!StartUp());  // main() then ends without the message loop
    QCOMPARE(person.messages.size(), 1);
    QVERIFY(person.messages[0].text.startsWith(QStringLiteral("连接数据库失败！\n找不到帐簿文件")));
    QVERIFY(!Form1->isVisible());
    ShutDown();
    QCOMPARE(Form1, nullptr);
}

void TestShell::explanationOfEachRefusal_data()
{
    QTest::addColumn<QString>("dbText");
    QTest::addColumn<QString>("explanation");  // empty: the text is shown as it is
    const QString readOnly = "帐簿文件是只读的，不能保存修改。";
    const QString folder = "不能打开或写入帐簿文件：帐簿文件所在的文件夹可能是只读的，或者帐簿文件已被移走。";
    const QString locked = "帐簿文件正被另一个程序使用，暂时不能读写。请关闭其他使用帐簿的程序后再试。";
    const QString full = "磁盘已满，不能保存修改。请腾出磁盘空间后再试。";
    const QString damaged = "帐簿文件已损坏，或者不是松果簿的帐簿。请用备份的帐簿文件替换它。";
    const QString version = "帐簿文件缺少本程序需要的表或栏目：它来自其他版本的松果簿，或者已损坏。";
    QTest::newRow("read-only") << "attempt to write a readonly database" << readOnly;
    QTest::newRow("read-only folder") << "unable to open database file" << folder;
    QTest::newRow("busy") << "database is locked" << locked;
    QTest::newRow("table locked") << "database table is locked: 日记帐" << locked;
    QTest::newRow("disk full") << "database or disk is full" << full;
    QTest::newRow("not a database") << "file is not a database" << damaged;
    QTest::newRow("malformed") << "database disk image is malformed" << damaged;
    QTest::newRow("corrupt index") << "database corruption at line 73589" << damaged;
    QTest::newRow("missing table") << "no such table: 日记帐" << version;
    QTest::newRow("missing column") << "no such column: 结帐" << version;
    QTest::newRow("insert into a missing column") << "table 日记帐 has no column named 年" << version;
    QTest::newRow("upper case") << "DATABASE IS LOCKED" << locked;
    QTest::newRow("check constraint") << "CHECK constraint failed: length(摘要) <= 125" << QString();
    QTest::newRow("Chinese text") << "磁盘已满" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestShell::explanationOfEachRefusal()
{
    QFETCH(QString, dbText);
    QFETCH(QString, explanation);
    const QString expected = explanation.isEmpty() ? dbText : explanation + "\n\n" + dbText;
    QCOMPARE(ExplainDatabaseError(dbText), expected);

    // The one error box of database refusals shows it with the program's title.
    MessageRecorder person;
    ShowDatabaseError(dbText);
    QCOMPARE(person.messages.size(), 1);
    // A refusal without any words still says something: no box is empty.
    QCOMPARE(person.messages[0].text,
             dbText.isEmpty() ? QStringLiteral("帐簿没有完成这个操作，数据库没有说明原因。") : expected);
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[0].flags, 16);
}

namespace {

// A new category through the data module, as the category window saves one;
// the refusal goes through the dataset's own error box.
bool saveCategory(int number, const QString& name)
{
    Dataset* ds = DataModule1->SetFenLei;
    return Guarded(
        [&] {
            ds->append();
            ds->setValue("编号", number);
            ds->setValue("分类名称", name);
            ds->post();
        },
        [&] { ds->cancel(); });
}

// The month's journal rows, read as the journal window reads them.
bool readJournal(const QString& sql = "select * from 日记帐 where 年 = :y")
{
    Dataset* ds = DataModule1->ZhangCe;
    return Guarded([&] {
        ds->setSql(sql);
        ds->setParam("y", 2024);
        ds->open();
    });
}

}  // namespace

void TestShell::refusalsOfRealBooksAreExplained_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("beginnings");  // what the box may start with: explanation, blank line, database text
    const QString version = "帐簿文件缺少本程序需要的表或栏目：它来自其他版本的松果簿，或者已损坏。\n\n";
    QTest::newRow("another program holds the books")
        << "locked"
        << QStringList{"帐簿文件正被另一个程序使用，暂时不能读写。请关闭其他使用帐簿的程序后再试。\n\ndatabase is locked"};
    QTest::newRow("no room for the books to grow")
        << "full" << QStringList{"磁盘已满，不能保存修改。请腾出磁盘空间后再试。\n\ndatabase or disk is full"};
    // Damage met while working turns the books to viewing only, with the notice.
    QTest::newRow("journal pages damaged")
        << "damaged"
        << QStringList{"帐簿文件“songguobu.db”已损坏：从现在起只能查看，不能保存修改，以免损坏扩大。"};
    QTest::newRow("books without the month totals") << "no table" << QStringList{version + "no such table: 日记帐月计_行"};
    QTest::newRow("books without a journal column") << "no column" << QStringList{version + "no such column: 结帐"};
}

void TestShell::refusalsOfRealBooksAreExplained()
{
    SKIP_ON_SERVER();
    QFETCH(QString, state);
    QFETCH(QStringList, beginnings);
    TestBooks books;
    if (state == "damaged") {
        // Garbage over the journal's table and index pages, as a failing disk leaves them.
        books.openDataModule();
        QList<qint64> pages;
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        QVERIFY(q.prepare("select rootpage from sqlite_master where tbl_name = ? and rootpage > 0"));
        q.addBindValue(QStringLiteral("日记帐"));
        QVERIFY(q.exec());
        while (q.next())
            pages << q.value(0).toLongLong();
        q.finish();
        QVERIFY(!pages.isEmpty());
        const qint64 size = books.scalar("pragma page_size").toLongLong();
        delete DataModule1;
        QFile f(books.dbPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        for (qint64 page : pages) {
            QVERIFY(f.seek((page - 1) * size));
            QCOMPARE(f.write(QByteArray(size, '\xff')), size);
        }
    } else if (state == "no table" || state == "no column") {
        // Books of another version: the start reads what it needs and opens.
        books.openDataModule();
        books.exec(state == "no table" ? "drop view 日记帐月计_行" : "alter table 日记帐 drop column 结帐");
        delete DataModule1;
    }
    MessageRecorder person;
    books.openDataModule();
    QVERIFY(person.messages.isEmpty());

    bool done = false;
    if (state == "locked") {
        // A second program in the middle of a write keeps everyone else out.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other program");
        other.setDatabaseName(books.dbPath());
        QVERIFY(other.open());
        QSqlQuery(other).exec("begin exclusive");
        done = saveCategory(1, "现金");
        QSqlQuery(other).exec("rollback");
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other program");
    } else if (state == "full") {
        // The books may not grow by a single page: the database reports a full disk.
        books.exec("pragma max_page_count = 1");  // never below the present size
        for (int i = 1; i <= 500 && (done = saveCategory(i, QString(100, QChar(0x677E)))); ++i) {
        }
    } else if (state == "no column") {
        done = readJournal("select * from 日记帐 where 结帐 = 0 and 年 = :y");
    } else if (state == "no table") {
        done = readJournal("select * from 日记帐月计_行 where 年 = :y");
    } else {
        done = readJournal();
    }
    QVERIFY(!done);
    QCOMPARE(person.messages.size(), 1);
    const QString shown = person.messages[0].text;
    QVERIFY2(std::any_of(beginnings.cbegin(), beginnings.cend(), [&](const QString& b) { return shown.startsWith(b); }),
             qPrintable(shown));
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[0].flags, 16);
}

// The books write through their log, which is open already: a save made
// after the folder turned read-only is kept, and the next start shows it.
void TestShell::folderTurnedReadOnlyWhileRunningLosesNothing()
{
    SKIP_ON_SERVER();
    TestBooks books;
    MessageRecorder person;
    books.openDataModule();
    {
        ReadOnlyPath folder(books.folder());
        if (!folder.ok())
            QSKIP(qPrintable(folder.why()));
        QVERIFY(saveCategory(1, "现金"));
        QVERIFY(person.messages.isEmpty());
        delete DataModule1;  // the program ends while the folder is read-only
        QVERIFY(TDataModule1::Create());
        QCOMPARE(person.texts(), QStringList{"帐簿文件或其所在文件夹是只读的：只能查看，不能保存修改。"});
        QCOMPARE(DataModule1->SetFenLei->value("分类名称").toString(), QStringLiteral("现金"));
        delete DataModule1;
    }
    books.openDataModule();
    QCOMPARE(DataModule1->SetFenLei->value("分类名称").toString(), QStringLiteral("现金"));
}

void TestShell::readOnlyBooksOpenForViewingAfterOneNotice_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("read-only file") << "file";
    QTest::newRow("read-only folder") << "folder";
}

void TestShell::readOnlyBooksOpenForViewingAfterOneNotice()
{
    SKIP_ON_SERVER();
    QFETCH(QString, what);
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 凭证分类 (编号, 分类名称) values (?, ?)", {1, QStringLiteral("现金")});
    delete DataModule1;

    ReadOnlyPath readOnly(what == "file" ? books.dbPath() : books.folder());
    if (!readOnly.ok())
        QSKIP(qPrintable(readOnly.why()));
    MessageRecorder person;
    QVERIFY(TDataModule1::Create());
    QCOMPARE(person.texts(), QStringList{"帐簿文件或其所在文件夹是只读的：只能查看，不能保存修改。"});
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[0].flags, 48);

    // Everything can be looked at.
    QCOMPARE(DataModule1->SetFenLei->recordCount(), 1);
    QCOMPARE(DataModule1->SetFenLei->value("分类名称").toString(), QStringLiteral("现金"));
    QVERIFY(readJournal());
    QCOMPARE(DataModule1->GetColumnWidth("日记帐", 3), std::optional<int>(220));

    // A save says why it cannot be done.
    person.clear();
    QVERIFY(!saveCategory(2, "银行"));
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.startsWith("帐簿文件是只读的，不能保存修改。\n\nattempt to write a readonly database"),
             qPrintable(person.messages[0].text));
    QCOMPARE(person.messages[0].flags, 16);
}

// ---------------------------------------------------------------------------

void TestShell::secondInstanceIsRefused()
{
    TestBooks books;
    MessageRecorder person;
    MainWindow first;
    QVERIFY(!first.terminated());
    QVERIFY(person.messages.isEmpty());
    {
        MainWindow second;
        QVERIFY(second.terminated());
        QCOMPARE(person.texts(), QStringList{"本程序已运行！"});
        QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
        QCOMPARE(person.messages[0].flags, 48);
    }
    QVERIFY(!first.terminated());  // the first copy is unaffected
}

void TestShell::staleLockDoesNotBlock()
{
    // A lock whose owner is gone, as a crashed run leaves it.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/松果簿.lock";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("2147483600\nSongGuoBu\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    SingleInstance lock(QStringLiteral("松果簿"));
    QVERIFY(!lock.alreadyRunning());
}

void TestShell::startUpSetsStateAndPanels()
{
    TestBooks books;
    MessageRecorder person;
    MainWindow form;
    QCOMPARE(St.StartDate, QDate::currentDate());
    QCOMPARE(St.OperationDate, QDate::currentDate());
    QCOMPARE(int(St.Year), QDate::currentDate().year());
    QCOMPARE(int(St.Month), QDate::currentDate().month());
    QCOMPARE(int(St.Day), QDate::currentDate().day());
    // Nobody signed in and no unit chosen: the start shows them as the books give them.
    QCOMPARE(form.panelText(0), "操作日期:" + QDate::currentDate().toString("yyyy-MM-dd"));
    QCOMPARE(form.panelText(1), QStringLiteral("操作员"));
    QCOMPARE(form.panelText(2), QString());
    QCOMPARE(form.panelText(3), QStringLiteral("单位名称"));
    QCOMPARE(form.panelText(4), QString());
    QCOMPARE(form.windowTitle(), QStringLiteral("松果簿"));
}

void TestShell::withoutOperatorsTheFirstUnitIsWorkedIn_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QString>("worked");
    QTest::newRow("new books") << QStringList() << "";
    QTest::newRow("one unit") << QStringList{"青松公司"} << "青松公司";
    QTest::newRow("two units: the first in the list") << QStringList{"乙单位", "甲单位"} << "乙单位";
}

void TestShell::withoutOperatorsTheFirstUnitIsWorkedIn()
{
    QFETCH(QStringList, units);
    QFETCH(QString, worked);
    TestBooks books;
    books.openDataModule();
    for (const QString& unit : units)
        books.exec("insert into 单位设置 (单位名称) values (?)", {unit});
    delete DataModule1;  // the program opens the books itself
    MessageRecorder person;
    St.Operator = QStringLiteral("石头人");  // whoever worked before in this process
    QVERIFY(StartUp());
    QCOMPARE(St.UnitName, worked);
    QCOMPARE(Form1->panelText(4), worked);
    QCOMPARE(St.Operator, QStringLiteral(""));
    QVERIFY(!St.Operator.isNull() && !St.UnitName.isNull());  // bound as text, never as NULL
    QCOMPARE(Form1->panelText(2), QString());
    QCOMPARE(person.texts(), QStringList());
    ShutDown();
}

// The menu is the module table's: each entry's item under its id, and each
// entry with a window opens it by id under the name the table gives it
// (the name the rights close it by).
void TestShell::everyModuleOpensByItsId()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 单位设置 (单位名称) values ('本部')");
    DataModule1->SetDanWei->reopen();
    St.UnitName = QStringLiteral("本部");
    MainWindow form;
    Form1 = &form;
    QStringList opened;
    for (const ModuleEntry& e : ModuleTable()) {
        QAction* item = form.item(e.id);
        QVERIFY2(item, qPrintable(e.id));
        QCOMPARE(item->objectName(), e.objectName);
        QCOMPARE(item->text(), e.caption);
        if (e.window.isEmpty() || e.id == "dailyFunds")  // 资金日报表 opens its window from its dialog
            continue;
        QWidget* w = form.OpenModule(e.id);
        QVERIFY2(w, qPrintable(e.id));
        QCOMPARE(w->objectName(), e.window);
        QCOMPARE(FindForm(e.window), w);
        opened << e.id;
    }
    QCOMPARE(opened, (QStringList{"units", "categories", "methods", "operators", "journal", "cheques"}));
    QCOMPARE(form.OpenModule(QStringLiteral("quit")), nullptr);  // no window behind it
    QCOMPARE(form.OpenModule(QStringLiteral("nothing")), nullptr);
    QCOMPARE(ModuleById(QStringLiteral("nothing")), nullptr);
    form.MDIClient->closeAllSubWindows();
    Form1 = nullptr;
}

void TestShell::menuComponentsAndGaugeLayout()
{
    TestBooks books;
    MainWindow form;
    QStringList items;
    for (QAction* menu : form.menuBar()->actions()) {
        QStringList row{menu->text()};
        for (QAction* a : menu->menu()->actions())
            row << (a->isSeparator() ? "-" : a->objectName() + ":" + a->text());
        items << row.join(' ');
    }
    QCOMPARE(items, QStringList({"设置 N4:单位资料 N5:凭证分类 N6:结算方式 N11:操作日期 - N13:密码管理 N12:密码 N14:注销 - backupItem:数据备份 restoreItem:数据恢复 - N9:退出",
                                 "操作 N8:日记帐 DailyFundsItem:资金日报表 N10:结帐 N16:支票管理", "关于 N17:系统 N18:石头人 N19:帮助"}));

    for (int width : {900, 1400}) {
        form.resize(width, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStatusBar* bar = form.StatusBar1;
        const int panels = 130 + 60 + 60 + 60 + 250;
        QCOMPARE(form.Gauge1->geometry(), QRect(panels + 3, 3, bar->width() - panels - 6, bar->height() - 4));
    }
}

void TestShell::gate_data()
{
    QTest::addColumn<bool>("operators");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("typed");  // "<cancel>" cancels the prompt
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no operators") << false << true << "" << false << 0 << QStringList();
    QTest::newRow("flag false") << true << false << "" << false << 0 << QStringList();
    QTest::newRow("wrong password") << true << true << "guess" << true << 1 << QStringList{"密码错误！不能打开窗口！"};
    QTest::newRow("cancelled") << true << true << "<cancel>" << true << 1 << QStringList();
    QTest::newRow("right password") << true << true << "松果123" << false << 1 << QStringList();
}

void TestShell::gate()
{
    QFETCH(bool, operators);
    QFETCH(bool, flag);
    QFETCH(QString, typed);
    QFETCH(bool, blocked);
    QFETCH(int, prompts);
    QFETCH(QStringList, messages);
    TestBooks books;
    books.openDataModule();
    if (operators) {
        books.exec("insert into 密码管理 (操作员, 密码, 日记帐密码) values (?, ?, ?)",
                   {QStringLiteral("石头人"), HashPassword(QStringLiteral("松果123")), flag ? 1 : 0});
        DataModule1->SetPassword->reopen();
    }
    St.Operator = QStringLiteral("石头人");
    MessageRecorder person;
    int asked = 0;
    SetInputQueryHandler([&](const QString& caption, const QString& prompt, QString& value, bool masked) {
        ++asked;
        [&] {
            QCOMPARE(caption, QStringLiteral("密码"));
            QCOMPARE(prompt, QStringLiteral("请输入密码！"));
            QVERIFY(masked);
            QVERIFY(value.isEmpty());
        }();
        if (typed == "<cancel>")
            return false;
        value = typed;
        return true;
    });
    QCOMPARE(AskModulePassword(QStringLiteral("日记帐密码")), blocked);
    SetInputQueryHandler({});
    QCOMPARE(asked, prompts);
    QCOMPARE(person.texts(), messages);
    QCOMPARE(person.beeps, messages.size());
    if (!messages.isEmpty())
        QCOMPARE(person.messages[0].flags, 48);
}

void TestShell::everyGateColumnIsInThePasswordTable_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("column");
    QTest::newRow("单位资料") << "N4" << "单位资料密码";
    QTest::newRow("凭证分类") << "N5" << "凭证分类密码";
    QTest::newRow("结算方式") << "N6" << "结算方式密码";
    QTest::newRow("操作日期") << "N11" << "操作日期密码";
    QTest::newRow("密码管理") << "N13" << "密码管理密码";
    QTest::newRow("日记帐") << "N8" << "日记帐密码";
    QTest::newRow("结帐") << "N10" << "结算密码";
    QTest::newRow("支票管理") << "N16" << "支票管理密码";
}

void TestShell::everyGateColumnIsInThePasswordTable()
{
    QFETCH(QString, item);
    QFETCH(QString, column);
    TestBooks books;
    books.openDataModule();
    QVERIFY2(DataModule1->SetPassword->fieldNames().contains(column), qPrintable(column));

    // Every gate is set except this item's own: the item opens without a question.
    const QStringList gates = {"单位资料密码", "凭证分类密码", "结算方式密码", "操作日期密码",
                               "密码管理密码", "日记帐密码", "结算密码", "支票管理密码"};
    QVERIFY(gates.contains(column));
    books.exec("insert into 密码管理 (操作员, 密码) values (?, ?)", {QStringLiteral("石头人"), HashPassword("松果123")});
    for (const QString& gate : gates)
        books.exec(QStringLiteral("update 密码管理 set \"%1\" = ?").arg(gate), {gate == column ? 0 : 1});
    DataModule1->SetPassword->reopen();
    books.exec("insert into 单位设置 (单位名称) values (?)", {QStringLiteral("青石工作组")});
    DataModule1->SetDanWei->reopen();

    MessageRecorder person;
    MainWindow form;
    CreateDialogs(&form);
    St.Operator = QStringLiteral("石头人");  // signed in
    int asked = 0;
    QStringList opened;
    SetInputQueryHandler([&](const QString&, const QString&, QString&, bool) { ++asked; return false; });
    SetShowModalHandler([&](QDialog* d) { opened << d->objectName(); return 0; });
    auto* action = form.findChild<QAction*>(item);
    QVERIFY(action);
    auto openedSomething = [&] { return form.MDIClient->subWindowList().size() + opened.size(); };
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(asked, 0);
    QCOMPARE(openedSomething(), 1);
    form.MDIClient->closeAllSubWindows();
    opened.clear();
    // With only this item's gate set, it asks for the password; cancelled, nothing opens.
    for (const QString& gate : gates)
        books.exec(QStringLiteral("update 密码管理 set \"%1\" = ?").arg(gate), {gate == column ? 1 : 0});
    DataModule1->SetPassword->reopen();
    action->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(openedSomething(), 0);
    SetInputQueryHandler({});
    SetShowModalHandler({});
    QCOMPARE(person.texts(), QStringList());
}

void TestShell::legacyPasswordRewrittenAfterFirstCheck()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 密码管理 (操作员, 密码, 日记帐密码) values (?, ?, ?)",
               {QStringLiteral("石头人"), QStringLiteral("old-plain"), 1});
    DataModule1->SetPassword->reopen();
    St.Operator = QStringLiteral("石头人");
    MessageRecorder person;
    QString answer = "wrong";
    SetInputQueryHandler([&](const QString&, const QString&, QString& value, bool) {
        value = answer;
        return true;
    });
    QVERIFY(AskModulePassword("日记帐密码"));  // a wrong text changes nothing
    QCOMPARE(books.scalar("select 密码 from 密码管理").toString(), QStringLiteral("old-plain"));

    answer = "old-plain";
    QVERIFY(!AskModulePassword("日记帐密码"));
    const QString stored = books.scalar("select 密码 from 密码管理").toString();
    QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
    QVERIFY(!stored.contains("old-plain"));
    QVERIFY(!AskModulePassword("日记帐密码"));  // the stored form checks the same text
    answer = "Old-plain";
    QVERIFY(AskModulePassword("日记帐密码"));
    SetInputQueryHandler({});
}

void TestShell::openModuleBringsAnOpenWindowForwardWithoutGate()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 密码管理 (操作员, 密码, 日记帐密码) values (?, ?, ?)", {QStringLiteral("石头人"), QString(""), 0});
    DataModule1->SetPassword->reopen();
    MainWindow form;
    St.Operator = QStringLiteral("石头人");  // signed in
    int created = 0, asked = 0;
    SetInputQueryHandler([&](const QString&, const QString&, QString&, bool) { ++asked; return false; });
    auto make = [&] { ++created; return new QWidget; };
    QWidget* journal = form.OpenModule("form10", "日记帐密码", make);
    QVERIFY(journal);
    books.exec("update 密码管理 set 日记帐密码 = ?", {1});
    DataModule1->SetPassword->reopen();
    QCOMPARE(form.OpenModule("FORM10", "日记帐密码", make), journal);
    QCOMPARE(created, 1);
    QCOMPARE(asked, 0);
    QCOMPARE(form.MDIClient->subWindowList().size(), 1);
    SetInputQueryHandler({});
}

// ---------------------------------------------------------------------------

void TestShell::daysInMonthText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("days");
    QTest::newRow("January") << QDate(2004, 1, 15) << "31";
    QTest::newRow("April") << QDate(2004, 4, 1) << "30";
    QTest::newRow("June") << QDate(2004, 6, 30) << "30";
    QTest::newRow("September") << QDate(2005, 9, 9) << "30";
    QTest::newRow("November") << QDate(2005, 11, 1) << "30";
    QTest::newRow("December") << QDate(2005, 12, 31) << "31";
    QTest::newRow("February of a leap year") << QDate(2004, 2, 10) << "29";
    QTest::newRow("February of another year") << QDate(2005, 2, 10) << "28";
    QTest::newRow("February 2000") << QDate(2000, 2, 1) << "29";
    QTest::newRow("February 1900 (no century rule)") << QDate(1900, 2, 1) << "29";
}

void TestShell::daysInMonthText()
{
    QFETCH(QDate, date);
    QFETCH(QString, days);
    QCOMPARE(DaysInMonthText(date), days);
}

void TestShell::memoryLine_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("523,744 KB") << quint64(523744) * 1024 << "524 MB";
    QTest::newRow("512 MB machine") << quint64(512) * 1024 * 1024 << "524 MB";
    QTest::newRow("16 GB machine") << quint64(16) * 1024 * 1024 * 1024 << "16,777 MB";
    QTest::newRow("remainder of a kilobyte dropped") << quint64(1499) * 1024 + 1023 << "1 MB";
}

void TestShell::memoryLine()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, line);
    QCOMPARE(MemoryLine(bytes), line);
}

void TestShell::aboutBoxComputesMemoryAndBookOnEachShowing()
{
    TestBooks books;
    {
        QSettings ini(books.folder() + "songguobu.ini", QSettings::IniFormat);
        ini.setValue("About/Web", "www.songguo.example");
        ini.setValue("About/EMail", "chuna@songguo.example");
    }
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("系统"));
    QVERIFY(box.WebAddress->text().contains("www.songguo.example"));
    QVERIFY(box.EMailAddress->text().contains("chuna@songguo.example"));
    for (int i = 0; i < 2; ++i) {
        box.Memory->setText("?");
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.Memory->text(), MemoryLine(PhysicalMemoryBytes()));
        QVERIFY(box.Memory->text().endsWith(" MB"));
        // Where the books are: the book file, or the server's database.
        if (TestServer().isEmpty())
            QCOMPARE(box.BookPlace->toPlainText(), books.folder() + "songguobu.db");
        else
            QVERIFY2(box.BookPlace->toPlainText().contains(TestServerDatabase()), qPrintable(box.BookPlace->toPlainText()));
        box.hide();
    }
}

void TestShell::uncaughtErrorShowsABoxAndTheProgramGoesOn()
{
    MessageRecorder person;
    bool later = false;
    QTimer::singleShot(0, this, [] { throw DbError(QStringLiteral("磁盘已满")); });
    QTimer::singleShot(5, this, [&] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(person.texts(), QStringList{"磁盘已满"});
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[0].flags, 16);
}

void TestShell::qtsOwnTextsAreChinese()
{
    // The edit fields' context menu, as a cashier sees it on a right click.
    QLineEdit field;
    field.setText("摘要");
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    const QString all = texts.join('|');
    QVERIFY2(all.contains("复制") && all.contains("粘贴") && all.contains("剪切"), qPrintable(all));
    QVERIFY2(!all.contains("Paste") && !all.contains("Copy"), qPrintable(all));
    // The print preview's own texts come from the same translation.
    const QString preview = QCoreApplication::translate("QPrintPreviewDialog", "Print Preview");
    QVERIFY2(preview != "Print Preview", qPrintable(preview));
}

void TestShell::closingTheMainWindowEndsTheProgramWithHelpOpen()
{
    TestBooks books;
    QVERIFY(QFile::copy(SGB_SOURCE_DIR "/forms/松果簿.html", books.folder() + "松果簿.html"));
    auto* form = new MainWindow;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->helpItem->trigger();
    QPointer<QTextBrowser> help;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow" && w->isVisible())
            help = qobject_cast<QTextBrowser*>(w);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QVERIFY(help->toPlainText().contains("松果簿"));

    // The message loop ends when the main window closes, help or no help.
    // (Should it not, the last timer ends it with another code after a long wait.)
    QTimer::singleShot(0, form, [form] { form->close(); });
    QTimer::singleShot(60000, this, [] { QCoreApplication::exit(2); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!form->isVisible());
    delete form;  // as the end of the program does
    QVERIFY(!help);
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
