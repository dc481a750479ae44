// The book file itself: the program keeps its hold on the books while its
// file dialogs list their folder; books that are read-only, newer, no books
// at all, damaged or locked are told apart and left as they are; the copy
// taken before an upgrade is whole or not there, and an upgrade killed
// midway leaves books that the next start opens.
//
// Some cases need processes of their own, as in real use: this program runs
// itself as the cashier's program ("--hold-book") or as another program that
// reads the books for a moment ("--read-book").

#include "TestSupport.h"
#include "JournalFixture.h"

#include "core/BookFile.h"
#include "core/BookVersion.h"
#include "core/DataModule.h"
#include "journal/JournalWindow.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include "CreateDatabase.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMenu>
#include <QProcess>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

namespace {

QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Files in the books' folder besides the books themselves.
QStringList besideTheBooks(const TestBooks& books)
{
    QStringList files = QDir(books.folder()).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("songguobu.db"));
    return files;
}

// Runs one statement on a connection of its own, as another program would.
bool execOutside(const QString& path, const QString& sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                qWarning() << sql << q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outside"));
    return ok;
}

// The lock ranges /proc/locks lists for a process on a file.
int locksHeld(qint64 pid, const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": pid, then device:inode.
    const QString inode = QStringLiteral(":%1").arg(st.st_ino);
    int held = 0;
    for (const QString& line : QString::fromLatin1(locks.readAll()).split(u'\n')) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() >= 6 && f[f.size() - 4] == QString::number(pid) && f[f.size() - 3].endsWith(inode))
            ++held;
    }
    return held;
}

// Overwrites the page of the books that holds the root of a table or an index with noise.
void damagePage(const QString& path, const QString& table)
{
    int page = 0, pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select rootpage from sqlite_master where name = ?"));
        q.addBindValue(table);
        QVERIFY(q.exec() && q.next());
        page = q.value(0).toInt();
        QVERIFY(q.exec(QStringLiteral("pragma page_size")) && q.next());
        pageSize = q.value(0).toInt();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    QVERIFY(page > 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(qint64(page - 1) * pageSize));
    f.write(QByteArray(pageSize, '\x5a'));
}

// ---- the processes of the file-dialog case --------------------------------

// Closes each file dialog once it has listed its folder and drawn it.
class DialogCloser : public QObject {
public:
    DialogCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(50);
    }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_seen)
            return;
        m_seen = dialog;
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto close = [dialog] {
            dialog->grab();  // every visible row's icon and type are asked for
            QTimer::singleShot(300, dialog, [dialog] {
                dialog->grab();
                dialog->reject();
            });
        };
        if (model)
            connect(model, &QFileSystemModel::directoryLoaded, dialog, close, Qt::SingleShotConnection);
        QTimer::singleShot(3000, dialog, [dialog] { dialog->reject(); });  // in case nothing is listed
    }
    QTimer m_timer;
    QPointer<QFileDialog> m_seen;
};

// The cashier's program: opens the books as the program does, writes, shows
// the program's save dialog and one of Qt's own in the books' folder, then
// writes on when told. It runs until it is killed.
int holdBook(int argc, char** argv, const QString& folder)
{
    Application app(argc, argv);
    SetProgramFolder(folder);
    SetMessageBoxHandler([](const QString& text, const QString&, int) {
        qWarning("message box: %s", qPrintable(text));
        return int(IDOK);
    });
    if (!TDataModule1::Create())
        return 2;
    QTextStream out(stdout);
    auto write = [](int number) {
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        q.prepare(QStringLiteral("insert into 凭证分类 (编号, 分类名称) values (?, ?)"));
        q.addBindValue(number);
        q.addBindValue(QStringLiteral("分类%1").arg(number));
        return q.exec();
    };
    if (!write(1))
        return 3;
    DialogCloser closer;
    QDir::setCurrent(folder);
    SaveFileName(nullptr, folder + QStringLiteral("报表.pdf"), QStringLiteral("PDF 文件 (*.pdf)"));
    QFileDialog::getSaveFileName(nullptr, QString(), folder + QStringLiteral("print.pdf"));
    out << "ready" << Qt::endl;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 4;
    in.readLine();
    if (!write(2))
        return 5;
    out << "written" << Qt::endl;
    for (;;)
        QThread::sleep(1);
}

// The program started on books of an older version: it upgrades them as it
// opens them, unless it is killed first.
int upgradeBook(int argc, char** argv, const QString& folder)
{
    QApplication app(argc, argv);
    SetProgramFolder(folder);
    SetMessageBoxHandler([](const QString& text, const QString&, int) {
        qWarning("message box: %s", qPrintable(text));
        return int(IDOK);
    });
    return TDataModule1::Create() ? 0 : 2;
}

// Another program: reads the books and lets go of them.
int readBook(const QString& path)
{
    return execOutside(path, QStringLiteral("select count(*) from 凭证分类")) ? 0 : 1;
}

bool waitForLine(QProcess& p, const QByteArray& line)
{
    QByteArray got;
    while (!got.contains(line)) {
        if (!p.waitForReadyRead(30000))
            return false;
        got += p.readAllStandardOutput();
    }
    return true;
}

int runReader(const QString& path)
{
    QProcess reader;
    reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-book"), path});
    return reader.waitForFinished(30000) ? reader.exitCode() : -1;
}

}  // namespace

class TestBookFile : public QObject {
    Q_OBJECT
private slots:
    void fileDialogsLeaveTheBooksHeld();
    void readOnlyBooksRefuseEveryWriteAtOnce();
    void refusedBooksAreLeftAsTheyAre_data();
    void refusedBooksAreLeftAsTheyAre();
    void damagedBooksAreOnlyViewed();
    void damageFoundWhileWorkingStopsTheWrites();
    void upgradeCopyIsWholeOrAbsent();
    void killedUpgradeLeavesBooksThatOpen();
};

// While the program shows a file dialog in the books' folder, it keeps its
// locks on them; another program that reads the books and ends then leaves
// the write-ahead log alone, and a save made afterwards survives a kill.
void TestBookFile::fileDialogsLeaveTheBooksHeld()
{
    TestBooks books;
    const QString path = books.dbPath();
    QProcess cashier;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    cashier.setProcessEnvironment(env);
    cashier.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-book"), books.folder()});
    QVERIFY(cashier.waitForStarted());
    const auto end = qScopeGuard([&cashier] {
        cashier.kill();
        cashier.waitForFinished(10000);
    });
    QVERIFY2(waitForLine(cashier, "ready"), cashier.readAllStandardError().right(2000));

    QVERIFY2(locksHeld(cashier.processId(), path) > 0, "the program no longer holds its lock on the books");
    QVERIFY2(locksHeld(cashier.processId(), path + "-shm") > 0, "the program no longer holds its lock on the log's index");

    QCOMPARE(runReader(path), 0);
    QVERIFY2(QFile::exists(path + "-wal"), "another program took itself for the last user and removed the log");

    cashier.write("write\n");
    QVERIFY(waitForLine(cashier, "written"));
    QCOMPARE(runReader(path), 0);
    cashier.kill();
    QVERIFY(cashier.waitForFinished(10000));
    // What the program saved is in the books, as the next start finds them.
    books.openDataModule();
    QCOMPARE(books.scalar("select group_concat(分类名称, ',') from (select 分类名称 from 凭证分类 order by 编号)").toString(),
             QStringLiteral("分类1,分类2"));
}

// A book that can only be read: every write command refuses before anything
// is typed, with the notice alone; closing windows writes and says nothing.
void TestBookFile::readOnlyBooksRefuseEveryWriteAtOnce()
{
    QByteArray before;
    std::unique_ptr<JournalBooks> books = std::make_unique<JournalBooks>();
    books->addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    books->addEntry(QStringLiteral("工行"), 2004, 3, 1, 1, 100, 0);
    const QString path = books->dbPath();
    delete DataModule1;
    before = sha256(path);

    ReadOnlyPath readOnly(books->folder());
    if (!readOnly.ok())
        QSKIP(qPrintable(readOnly.why()));
    MessageRecorder person;
    QVERIFY(TDataModule1::Create());
    person.clear();
    int dialogsShown = 0;
    SetShowModalHandler([&dialogsShown](QDialog*) {
        ++dialogsShown;
        return int(QDialog::Rejected);
    });
    JournalWindow* journal = books->openJournal();
    const QString notice = QStringLiteral("帐簿文件或其所在文件夹是只读的：只能查看，不能保存修改。");
    for (const char* caption : {"新增", "更改", "删除", "插入"}) {
        person.clear();
        QPushButton* button = nullptr;
        for (QPushButton* b : journal->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption))
                button = b;
        QVERIFY2(button, caption);
        button->click();
        QCOMPARE(person.texts(), QStringList{notice});
        QCOMPARE(person.messages[0].flags, 48);
        QCOMPARE(person.beeps, 1);
    }
    for (QAction* account : journal->menu()->actions()) {
        person.clear();
        account->trigger();
        QCOMPARE(person.texts(), QStringList{notice});
    }
    {
        // Month closing and the password change, from the main window's menu.
        MainWindow frame;
        for (QAction* item : {frame.monthClosingItem, frame.passwordItem}) {
            person.clear();
            item->trigger();
            QCOMPARE(person.texts(), QStringList{notice});
        }
    }
    QCOMPARE(dialogsShown, 0);
    QCOMPARE(books->vouchers(QStringLiteral("工行"), 2004, 3), QList<int>{1});

    person.clear();
    journal->close();
    delete DataModule1;
    QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('|')));
    SetShowModalHandler({});
    QCOMPARE(sha256(path), before);
}

void TestBookFile::refusedBooksAreLeftAsTheyAre_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "找不到帐簿文件";
    QTest::newRow("empty file") << "empty" << "不是松果簿的帐簿";
    QTest::newRow("text file") << "text" << "不是松果簿的帐簿";
    QTest::newRow("another program's database") << "other" << "不是松果簿的帐簿";
    QTest::newRow("damaged header") << "header" << "不是松果簿的帐簿";
    QTest::newRow("newer book") << "newer" << QStringLiteral("的版本是 %1，本程序只能打开版本 %2 及以前的帐簿").arg(kBookVersion + 1).arg(kBookVersion);
    QTest::newRow("locked by another program") << "locked" << "帐簿文件正被另一个程序使用";
    QTest::newRow("a table the start reads is damaged") << "damaged" << "帐簿文件“songguobu.db”已损坏";
    QTest::newRow("truncated file") << "truncated" << "帐簿文件“songguobu.db”已损坏";
    QTest::newRow("a crash's log on a read-only medium") << "log" << "还没有写回帐簿，而帐簿所在的文件夹是只读的";
}

// Each is refused with "连接数据库失败！" and its reason; the file is
// untouched and nothing is left beside it.
void TestBookFile::refusedBooksAreLeftAsTheyAre()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestBooks books;
    const QString path = books.dbPath();
    auto replace = [&path](const QByteArray& bytes) {
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == "missing")
        QFile::remove(path);
    else if (kind == "empty")
        replace({});
    else if (kind == "text")
        replace("单位名称,科目名称\n青石工作组,工行\n");
    else if (kind == "other") {
        QFile::remove(path);
        QVERIFY(execOutside(path, "create table customers (id integer primary key, name text)"));
    } else if (kind == "header") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, '\0'));
    } else if (kind == "truncated") {
        QFile f(path);
        QVERIFY(f.resize(8192));
    } else if (kind == "log") {
        // The books and their log as a crash leaves them, then put where nothing can be written.
        QTemporaryDir scratch;
        const QString running = scratch.filePath("songguobu.db");
        QVERIFY(QFile::copy(path, running));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crash"));
            db.setDatabaseName(running);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("pragma journal_mode = wal"));
            QVERIFY(q.exec("insert into 凭证分类 (编号, 分类名称) values (1, '现金')"));
            QFile::remove(path);
            QVERIFY(QFile::copy(running, path));
            QVERIFY(QFile::copy(running + "-wal", path + "-wal"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("crash"));
    } else if (kind == "damaged") {
        damagePage(path, QStringLiteral("单位设置"));
    } else if (kind == "newer") {
        QVERIFY(execOutside(path, QStringLiteral("pragma user_version = %1").arg(kBookVersion + 1)));
    }
    // Another program in the middle of a write holds the books for longer than the program waits.
    QSqlDatabase other;
    if (kind == "locked") {
        other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec("begin exclusive"));
    }
    std::unique_ptr<ReadOnlyPath> medium;
    if (kind == "log") {
        medium = std::make_unique<ReadOnlyPath>(books.folder());
        if (!medium->ok())
            QSKIP(qPrintable(medium->why()));
    }
    const QByteArray before = sha256(path);
    const QStringList beside = besideTheBooks(books);

    MessageRecorder person;
    QCOMPARE(TDataModule1::Create(), nullptr);
    QCOMPARE(person.messages.size(), 1);
    const QString text = person.messages[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("连接数据库失败！\n")) && text.contains(reason), qPrintable(text));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(sha256(path), before);
    QCOMPARE(besideTheBooks(books), beside);
    QCOMPARE(DataModule1, nullptr);
    if (kind == "locked") {
        QSqlQuery(other).exec("rollback");
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
}

// Damage in what the start reads (an index of a table it lists): the books
// open for viewing only, with the notice, and are never written, not even on
// closing.
void TestBookFile::damagedBooksAreOnlyViewed()
{
    TestBooks books;
    damagePage(books.dbPath(), QStringLiteral("ix_支票_帐号"));
    const QByteArray before = sha256(books.dbPath());

    MessageRecorder person;
    QVERIFY(TDataModule1::Create());
    QVERIFY(DataModule1->Damaged && DataModule1->ReadOnly);
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.startsWith(QStringLiteral("帐簿文件“songguobu.db”已损坏：从现在起只能查看")),
             qPrintable(person.messages[0].text));
    QCOMPARE(person.messages[0].flags, 16);

    person.clear();
    QVERIFY(RefuseWrite(QStringLiteral("日记帐")));
    QCOMPARE(person.texts(), QStringList{"帐簿文件已损坏，只能查看，不能保存修改。请用备份的帐簿文件替换它。"});
    DataModule1->SaveColumnWidth(QStringLiteral("日记帐"), 3, 300);
    delete DataModule1;
    QCOMPARE(sha256(books.dbPath()), before);
}

// Damage where the start does not read (the journal's pages) is found by the
// check of the whole book, or by the first read that meets it: from then on
// nothing is written.
void TestBookFile::damageFoundWhileWorkingStopsTheWrites()
{
    JournalBooks books;
    books.addAccount(QStringLiteral("工行"), QStringLiteral("银行"));
    for (int v = 1; v <= 400; ++v)
        books.addEntry(QStringLiteral("工行"), 2004, 3, 1 + v % 28, v, 100 + v, 0);
    delete DataModule1;
    damagePage(books.dbPath(), QStringLiteral("日记帐"));
    QCOMPARE(CheckBook(books.dbPath()).state, BookState::Ok);  // the pages the start reads are whole

    MessageRecorder person;
    QVERIFY(TDataModule1::Create());
    QVERIFY(!DataModule1->ReadOnly);
    QVERIFY(person.messages.isEmpty());

    WholeBookCheck check(books.dbPath());
    QString finding;
    connect(&check, &WholeBookCheck::damaged, this, [&finding](const QString& f) { finding = f; });
    QSignalSpy done(&check, &WholeBookCheck::finished);
    check.start();
    QVERIFY(done.wait(30000));
    QVERIFY2(!finding.isEmpty(), "the check of the whole book found nothing");

    // The first read of the damaged pages turns the books to viewing only, once.
    Dataset rows(QStringLiteral("rows"));
    rows.setConnectionName(DataModule1->ADOC);
    rows.setSql(QStringLiteral("select * from 日记帐 order by 凭证编号"));
    QVERIFY_THROWS_EXCEPTION(DbError, rows.open());
    try {
        rows.open();
    } catch (const DbError& e) {
        ShowDatabaseError(e.text());
        ShowDatabaseError(e.text());
    }
    QVERIFY(DataModule1->Damaged && DataModule1->ReadOnly);
    QCOMPARE(person.messages.size(), 2);  // the notice once, then the refusal as it is
    QVERIFY2(person.messages[0].text.startsWith(QStringLiteral("帐簿文件“songguobu.db”已损坏")), qPrintable(person.messages[0].text));
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    QVERIFY(!q.exec("insert into 凭证分类 (编号, 分类名称) values (9, '写不进去')"));
}

// A copy cut short by a kill (its temporary name and journal) is cleaned up,
// a broken copy under the proper name gives it up, and the copy that the
// upgrade leaves is whole.
void TestBookFile::upgradeCopyIsWholeOrAbsent()
{
    TestBooks books;
    const QString path = books.dbPath();
    // A book as the first version made it: the tables alone.
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v0"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QFile schema(QStringLiteral(SGB_SCHEMA));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(RunSqlScript(db, QString::fromUtf8(schema.readAll()), &error), qPrintable(error));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v0"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    const QString copy = path + ".v0.bak";
    for (const QString& left : {copy, copy + "-journal", copy + ".tmp", copy + ".tmp-journal"}) {
        QFile f(left);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
    }

    MessageRecorder person;
    books.openDataModule();
    QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('|')));
    QCOMPARE(books.scalar("pragma user_version").toInt(), kBookVersion);
    delete DataModule1;
    QCOMPARE(besideTheBooks(books), QStringList{"songguobu.db.v0.bak"});
    const BookCheck check = CheckBook(copy);
    QCOMPARE(check.state, BookState::Ok);
    QCOMPARE(check.version, 0);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(copy).constData(), &st) == 0);
    QCOMPARE(QString::number(st.st_mode & 0777, 8), QStringLiteral("600"));  // as private as the books
}

// Killed while it upgrades version-1 books, the program leaves a rollback
// journal beside them; the next start puts the books back as they were,
// upgrades them and opens them with every row.
void TestBookFile::killedUpgradeLeavesBooksThatOpen()
{
    const int rows = 60000;
    QTemporaryDir made;
    const QString old = made.filePath("v1.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(old);
        QVERIFY(db.open());
        QString error;
        QFile schema(QStringLiteral(SGB_SCHEMA));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        QVERIFY2(RunSqlScript(db, QString::fromUtf8(schema.readAll()), &error), qPrintable(error));
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        q.prepare("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 方向, 操作员, 单位名称, 科目名称, 结帐, 年, 日期)"
                  " values (?, ?, ?, '收到货款', ?, '借', '石头人', '青石工作组', '工行', 0, ?, ?)");
        for (int i = 0; i < rows; ++i) {
            const int month = 1 + i / 500 % 12, year = 2000 + i / 6000, day = 1 + i % 500 * 27 / 500;
            for (const QVariant& v : QVariantList{month, day, i % 500 + 1, 100 + i % 997, year,
                                                  QDate(year, month, day).toString("yyyy-MM-dd")})
                q.addBindValue(v);
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
        QFile first(QFileInfo(QStringLiteral(SGB_SCHEMA)).absolutePath() + "/upgrades/1.sql");
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY2(RunSqlScript(db, QString::fromUtf8(first.readAll()), &error), qPrintable(error));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const int rounds = 12;
    qint64 upgrade = 0;  // how long the upgrade's journal lives, measured in the first round
    int hot = 0;
    for (int round = 0; round <= rounds; ++round) {
        TestBooks books;
        const QString path = books.dbPath();
        const QString journal = path + "-journal";
        QFile::remove(path);
        QVERIFY(QFile::copy(old, path));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--upgrade"), books.folder()});
        QVERIFY(program.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(journal) && program.state() == QProcess::Running && clock.elapsed() < 60000)
            QThread::usleep(200);
        QVERIFY2(program.state() == QProcess::Running, "the upgrade ended before its journal was seen");
        if (round == 0) {
            // The first runs to its end and tells how long the journal lives here.
            clock.restart();
            while (QFileInfo::exists(journal) && clock.elapsed() < 60000)
                QThread::usleep(200);
            upgrade = clock.elapsed();
            QVERIFY(program.waitForFinished(60000));
            QCOMPARE(program.exitCode(), 0);
            continue;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(qMax<qint64>(1, upgrade)));
        program.kill();
        QVERIFY(program.waitForFinished(10000));
        hot += QFileInfo(journal).size() > 0;

        MessageRecorder person;
        QVERIFY2(TDataModule1::Create(), qPrintable(person.texts().join('|')));
        QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join('|')));
        QCOMPARE(books.scalar("pragma user_version").toInt(), kBookVersion);
        QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), rows);
        QCOMPARE(books.scalar("select sum(借方分) from 日记帐月计").toLongLong(),
                 books.scalar("select sum(cast(round(借方 * 100) as integer)) from 日记帐").toLongLong());
        QVERIFY(!QFileInfo::exists(journal));
        delete DataModule1;
        QCOMPARE(CheckWholeBook(path, QStringLiteral("afterKill")), QString());
    }
    qInfo("the upgrade's journal lived %lld ms; %d of %d kills left it beside the books", upgrade, hot, rounds);
    QVERIFY2(hot > 0, "no kill came while the upgrade wrote");
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-book") == 0)
        return holdBook(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--upgrade") == 0)
        return upgradeBook(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--read-book") == 0) {
        QCoreApplication app(argc, argv);
        return readBook(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestBookFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookfile.moc"
