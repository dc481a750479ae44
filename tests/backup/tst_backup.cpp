// Backups and restores of the books: a copy taken while another connection
// writes is one moment of the books; a restore refuses every file that is no
// whole book of this program and leaves the books as they were; backups are
// as private as the books; the daily backups rotate, skip books that have
// not changed and miss no day of a program killed day after day; and a backup or a
// restore killed at any moment leaves the old books or the restored ones,
// never half of either, and no unfinished copy counts as a backup.
//
// The kills need processes of their own: this program runs itself as the
// program that backs up again and again ("--back-up-repeatedly") or restores
// once ("--restore").

#include "JournalFixture.h"
#include "Person.h"
#include "TestSupport.h"

#include "CreateDatabase.h"
#include "backup/BookBackup.h"
#include "core/BookFile.h"
#include "core/BookVersion.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/Password.h"
#include "operators/Operators.h"
#include "operators/SignInDialog.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "shell/BackupMenu.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QProgressBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <sys/stat.h>

namespace {

const QString kUnit = QStringLiteral("青石工作组");
const QString kAccount = QStringLiteral("工行");

// The sha256 of a file as another process reads it: a descriptor of this
// process on the books would drop SQLite's locks on them as it closes.
QByteArray sha256(const QString& path)
{
    if (!QFileInfo::exists(path))
        return "absent";
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {path});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().left(64);
}

// The books on disk: the file and its write-ahead log.
QByteArray booksOnDisk(const QString& path) { return sha256(path) + '/' + sha256(path + "-wal"); }

// Runs statements on a connection of its own; the first column of the last row.
QVariant onOwnConnection(const QString& path, const QStringList& statements)
{
    QVariant last;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("own"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            for (const QString& sql : statements) {
                if (!q.exec(sql))
                    qWarning() << sql << q.lastError().text();
                while (q.next())
                    last = q.value(0);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("own"));
    return last;
}

// The mark that tells one set of books from another (a voucher category).
QString markOf(const QString& path)
{
    return onOwnConnection(path, {QStringLiteral("select group_concat(分类名称, ',') from 凭证分类")}).toString();
}

// New books at path holding `rows` journal rows of one account, written
// through the month totals' triggers, and a voucher category as their mark.
void makeBooks(const QString& path, int rows, const QString& mark)
{
    QString error;
    QVERIFY2(CreateDatabase(path, QStringLiteral(SGB_SCHEMA), &error), qPrintable(error));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(db.transaction());
        q.prepare("insert into 单位设置 (单位名称) values (?)");
        q.addBindValue(kUnit);
        QVERIFY(q.exec());
        q.prepare("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 备注, 分类) values (?, ?, '人民币', '', '银行')");
        q.addBindValue(kUnit);
        q.addBindValue(kAccount);
        QVERIFY(q.exec());
        q.prepare("insert into 凭证分类 (编号, 分类名称) values (1, ?)");
        q.addBindValue(mark);
        QVERIFY(q.exec());
        q.prepare("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 方向, 操作员, 单位名称, 科目名称, 结帐, 年, 日期)"
                  " values (?, ?, ?, '收到货款', ?, '借', '石头人', ?, ?, 0, ?, ?)");
        const int perMonth = 500;
        for (int i = 0; i < rows; ++i) {
            const int monthIndex = i / perMonth, voucher = i % perMonth + 1;
            const int year = 2000 + monthIndex / 12, month = 1 + monthIndex % 12, day = 1 + voucher * 27 / perMonth;
            for (const QVariant& v : QVariantList{month, day, voucher, 100 + i % 997 + 0.25, kUnit, kAccount, year,
                                                  QDate(year, month, day).toString("yyyy-MM-dd")})
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY(db.commit());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

// Another program that appends journal rows, one transaction each, until stopped.
class Writer : public QThread {
public:
    explicit Writer(const QString& path) : m_path(path) {}
    std::atomic<int> written{0};
    std::atomic<bool> stopping{false};
    QString error;

protected:
    void run() override
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(m_path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                q.prepare("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 方向, 操作员, 单位名称, 科目名称, 结帐, 年, 日期)"
                          " values (1, 5, ?, '另一个程序', ?, '借', '石头人', ?, ?, 0, 2030, '2030-01-05')");
                for (int v = 1; !stopping; ++v) {
                    for (const QVariant& value : QVariantList{v, 10 + v % 7, kUnit, kAccount})
                        q.addBindValue(value);
                    if (!q.exec()) {
                        error = q.lastError().text();
                        break;
                    }
                    ++written;
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }

private:
    QString m_path;
};

// Overwrites the root page of a table with noise.
void damagePage(const QString& path, const QString& table)
{
    const int page = onOwnConnection(path, {QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(table)}).toInt();
    const int size = onOwnConnection(path, {QStringLiteral("pragma page_size")}).toInt();
    QVERIFY(page > 1 && size > 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(qint64(page - 1) * size));
    f.write(QByteArray(size, '\x5a'));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void setKeep(const QString& folder, int keep)
{
    QSettings s(folder + "songguobu.ini", QSettings::IniFormat);
    s.setValue("Backup/Keep", keep);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The books of a test and the main window on them, nobody signed in, the
// work in the one unit, as right after the start.
class Office : public TestBooks {
public:
    explicit Office(const QString& made = {})
    {
        if (!made.isEmpty()) {
            QFile::remove(dbPath());
            QFile::copy(made, dbPath());
        }
        openDataModule();
        frame = std::make_unique<MainWindow>();
        Form1 = frame.get();
        CreateDialogs(frame.get());
        St.Operator = QStringLiteral("");
        St.UnitName = kUnit;
        ShowOperatorInFrame();
    }
    ~Office() { frame.reset(); }
    std::unique_ptr<MainWindow> frame;
};

// One run of the program on the books as the start and the end do it, with
// the daily backup at a chosen moment; write() changes a row on the way,
// meanwhile() runs while the books are open.
struct DailyRun {
    DailyOutcome outcome;
};
DailyRun runProgram(TestBooks& books, const QDateTime& now, bool write, bool closeCleanly = true,
                    const std::function<void()>& meanwhile = {})
{
    DailyRun run;
    TDataModule1::BeforeFirstWrite = [&run, now](const QSqlDatabase& db, const QString& path) {
        run.outcome = BackUpDailyAt(db, path, now);
    };
    books.openDataModule();
    TDataModule1::BeforeFirstWrite = {};
    NoteBooksOpened();
    if (write)
        books.exec("insert into 凭证分类 (编号, 分类名称) values (?, ?)", {now.date().day() * 100 + now.time().hour(), now.toString("dd日hh时")});
    if (meanwhile)
        meanwhile();
    if (closeCleanly)
        NoteBooksClosing();
    else
        delete DataModule1;
    return run;
}

bool waitForLine(QProcess& p, const QByteArray& line, int ms = 60000)
{
    QByteArray got;
    while (!got.contains(line)) {
        if (!p.waitForReadyRead(ms))
            return false;
        got += p.readAllStandardOutput();
    }
    return true;
}

// ---- the helper processes ----------------------------------------------

void quietMessages()
{
    SetMessageBoxHandler([](const QString& text, const QString&, int) {
        qWarning("message box: %s", qPrintable(text));
        return int(IDYES);
    });
}

// Backs the books up into their backup folder again and again, as the daily
// backup does, keeping three, until it is killed.
int backUpRepeatedly(int argc, char** argv, const QString& folder)
{
    QApplication app(argc, argv);
    SetProgramFolder(folder);
    quietMessages();
    if (!TDataModule1::Create())
        return 2;
    const QString backups = BackupFolder(DataModule1->BookPath);
    QDir().mkpath(backups);
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0;; ++i) {
        RemoveUnfinishedBackups(backups);
        const CopyResult copy = BackUpBook(QSqlDatabase::database(DataModule1->ADOC),
                                           FreeBackupName(backups, kDailyBackupPrefix, start.addSecs(60 * i)));
        if (!copy.ok) {
            qWarning("%s", qPrintable(copy.error));
            return 3;
        }
        RotateDailyBackups(backups, 3);
        out << "copied" << Qt::endl;
    }
}

// One day of the cashier's work: the program starts on that day (its daily
// backup), an entry of the day is saved, and the program runs until it is
// killed, as when the PC is switched off.
int workOneDay(int argc, char** argv, const QString& folder, const QDate& day)
{
    QApplication app(argc, argv);
    SetProgramFolder(folder);
    quietMessages();
    TDataModule1::BeforeFirstWrite = [day](const QSqlDatabase& db, const QString& path) {
        BackUpDailyAt(db, path, QDateTime(day, QTime(8, 30)));
    };
    if (!TDataModule1::Create())
        return 2;
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare("insert into 凭证分类 (编号, 分类名称) values (?, ?)");
    q.addBindValue(day.day());
    q.addBindValue(QStringLiteral("第%1天").arg(day.day()));
    if (!q.exec())
        return 3;
    QTextStream(stdout) << "written" << Qt::endl;
    for (;;)
        QThread::sleep(1);
}

// Restores the books from a backup once, as 数据恢复 does after its questions.
int restoreOnce(int argc, char** argv, const QString& folder, const QString& backup)
{
    QApplication app(argc, argv);
    SetProgramFolder(folder);
    quietMessages();
    TDataModule1::BeforeFirstWrite = BackUpDaily;  // as the program starts: leftovers go
    if (!TDataModule1::Create())
        return 2;
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    const QString path = DataModule1->BookPath;
    const QString backups = BackupFolder(path);
    QDir().mkpath(backups);
    if (!BackUpBook(QSqlDatabase::database(DataModule1->ADOC),
                    FreeBackupName(backups, kBeforeRestorePrefix, QDateTime::currentDateTime()))
             .ok)
        return 3;
    if (!PrepareRestore(backup, path).ok)
        return 4;
    delete DataModule1;
    QString why;
    if (!PutRestoredBookInPlace(path, &why)) {
        qWarning("%s", qPrintable(why));
        return 5;
    }
    if (!TDataModule1::Create())
        return 6;
    out << "restored" << Qt::endl;
    return 0;
}

QProcess* startHelper(const QStringList& arguments)
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QCoreApplication::applicationFilePath(), arguments);
    return p;
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void copyTakenWhileAnotherConnectionWritesIsOneMoment();
    void backupByHandGoesBesideTheBooks();
    void backupMovesTheGauge();
    void menuItemsFollowTheRightsOfOperatorManagement();
    void backupRefusals_data();
    void backupRefusals();
    void restoreRefusesBadFiles_data();
    void restoreRefusesBadFiles();
    void restoreReplacesTheBooksAndKeepsTheWork();
    void restoredBooksWithoutTheUnitAskForSignIn();
    void olderBackupIsUpgradedWhenItOpens();
    void backupsAreAsPrivateAsTheBooks_data();
    void backupsAreAsPrivateAsTheBooks();
    void dailyBackupsRotateAndSkipUnchangedBooks();
    void killedRunsOnFourDaysAreAllBackedUp();
    void dailyBackupFailureIsToldOnceAndWorkGoesOn();
    void killedBackupsLeaveNoBackupHalfWritten();
    void killedRestoresLeaveOldOrRestoredBooks();

private:
    QTemporaryDir m_made;
    QString m_big;     // 60,000 rows, mark 旧帐簿
    QString m_other;   // 20,000 rows, mark 备份帐簿
};

void TestBackup::initTestCase()
{
    m_big = m_made.filePath("big.db");
    m_other = m_made.filePath("other.db");
    makeBooks(m_big, 60000, QStringLiteral("旧帐簿"));
    makeBooks(m_other, 20000, QStringLiteral("备份帐簿"));
}

void TestBackup::cleanup()
{
    SetOpenFileHandler({});
    SetSaveFileHandler({});
    SetShowModalHandler({});
    TDataModule1::BeforeFirstWrite = {};
}

// The copy is taken in steps while another connection appends rows: it holds
// the books of one moment, so that restored they are whole and their month
// totals equal their rows.
void TestBackup::copyTakenWhileAnotherConnectionWritesIsOneMoment()
{
    TestBooks books;
    QFile::remove(books.dbPath());
    QVERIFY(QFile::copy(m_big, books.dbPath()));
    books.openDataModule();
    const int before = books.scalar("select count(*) from 日记帐").toInt();

    Writer writer(books.dbPath());
    writer.start();
    const auto stop = qScopeGuard([&writer] {
        writer.stopping = true;
        writer.wait();
    });
    QTRY_VERIFY(writer.written > 0);
    int steps = 0, atFirstStep = 0, atLastStep = 0;
    const int atStart = writer.written;
    const QString copy = books.folder() + "copy.db";
    const CopyResult result = BackUpBook(QSqlDatabase::database(DataModule1->ADOC), copy, [&](qint64 done, qint64 total) {
        QVERIFY(done > 0 && done <= total);
        if (steps++ == 0)
            atFirstStep = writer.written;
        QThread::msleep(30);  // time for the other program's commits between steps
        atLastStep = writer.written;
    });
    writer.stopping = true;
    writer.wait();
    QVERIFY2(writer.error.isEmpty(), qPrintable(writer.error));
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(steps >= 3, "the copy was not taken in steps");
    QVERIFY2(atLastStep > atFirstStep, "the other connection wrote nothing while the copy was taken");
    QCOMPARE(result.size, QFileInfo(copy).size());
    QVERIFY(!QFileInfo::exists(copy + ".tmp"));
    QVERIFY2(!QFileInfo::exists(copy + "-wal"), "the copy is not one file");

    const BackupCheck check = CheckBackupFile(copy, books.dbPath());
    QVERIFY2(check.ok, qPrintable(check.why));
    QVERIFY(PrepareRestore(copy, books.dbPath()).ok);
    delete DataModule1;
    QString why;
    QVERIFY2(PutRestoredBookInPlace(books.dbPath(), &why), qPrintable(why));
    books.openDataModule();
    const int restored = books.scalar("select count(*) from 日记帐").toInt();
    // The rows of the moment the copy began: none of those written during its later steps.
    QVERIFY2(restored >= before + atStart && restored <= before + atFirstStep + 1 && restored < before + atLastStep,
             qPrintable(QStringLiteral("%1 rows restored; %2 before, %3 written at the start, %4 at the first step, %5 at the last")
                            .arg(restored)
                            .arg(before)
                            .arg(atStart)
                            .arg(atFirstStep)
                            .arg(atLastStep)));
    QCOMPARE(books.scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
    CompareTotalsWithRows();
}

// 数据备份 proposes a new name in 备份 beside the books, copies, and tells the
// size; a second backup in the same minute gets a name of its own.
void TestBackup::backupByHandGoesBesideTheBooks()
{
    Office office;
    Person person;
    QStringList proposed;
    SetSaveFileHandler([&proposed](const QString& name, const QString&) {
        proposed << name;
        return name;
    });
    BackUpBooksByHand(office.frame.get());
    BackUpBooksByHand(office.frame.get());
    QCOMPARE(proposed.size(), 2);
    const QRegularExpression name(QStringLiteral("^%1备份/松果簿备份-\\d{8}-\\d{4}(-2)?\\.db$")
                                      .arg(QRegularExpression::escape(office.folder())));
    for (const QString& p : proposed)
        QVERIFY2(name.match(p).hasMatch(), qPrintable(p));
    QVERIFY(proposed[0] != proposed[1]);
    QCOMPARE(person.messages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const ShownMessage& m = person.messages[i];
        QCOMPARE(m.flags, int(MB_ICONINFORMATION));
        QVERIFY2(m.text.startsWith(QStringLiteral("备份完成！")), qPrintable(m.text));
        const QString bytes = QLocale(QLocale::Chinese, QLocale::China).toString(QFileInfo(proposed[i]).size());
        QVERIFY2(m.text.contains(bytes + QStringLiteral(" 字节")), qPrintable(m.text));
        QVERIFY(CheckBackupFile(proposed[i], office.dbPath()).ok);
    }
    QCOMPARE(person.beeps, 0);
    QCOMPARE(filesIn(BackupFolder(office.dbPath())).size(), 2);
}

// The copy of larger books moves the main window's gauge up to full, then empties it.
void TestBackup::backupMovesTheGauge()
{
    Office office(m_big);
    QList<int> shown;
    connect(office.frame->Gauge1, &QProgressBar::valueChanged, this, [&shown](int value) { shown << value; });
    Person person;
    SetSaveFileHandler([](const QString& name, const QString&) { return name; });
    BackUpBooksByHand(office.frame.get());
    QVERIFY2(person.texts().value(0).startsWith(QStringLiteral("备份完成！")), qPrintable(person.texts().join('|')));
    QVERIFY2(shown.size() >= 3 && shown.contains(100) && shown.last() == 0, qPrintable(QDebug::toString(shown)));
    QVERIFY(std::is_sorted(shown.begin(), shown.end() - 1));
}

// Whoever may use 密码管理 may back up and restore; its password flag asks
// the password before either.
void TestBackup::menuItemsFollowTheRightsOfOperatorManagement()
{
    Office office;
    office.exec("insert into 密码管理 (操作员, 密码, 密码管理密码, 密码管理使用) values ('管理员', ?, 1, 1)", {HashPassword("mm")});
    office.exec("insert into 密码管理 (操作员, 密码, 日记帐使用) values ('记帐员', ?, 1)", {HashPassword("jz")});
    DataModule1->SetPassword->reopen();
    MainWindow& frame = *office.frame;
    FollowUseFlags(QStringLiteral("记帐员"));
    QVERIFY(!frame.backupItem->isEnabled() && !frame.restoreItem->isEnabled());
    QVERIFY(frame.journalItem->isEnabled());
    FollowUseFlags(QStringLiteral("管理员"));
    QVERIFY(frame.backupItem->isEnabled() && frame.restoreItem->isEnabled());

    St.Operator = QStringLiteral("管理员");
    int saveDialogs = 0, openDialogs = 0;
    SetSaveFileHandler([&saveDialogs](const QString&, const QString&) {
        ++saveDialogs;
        return QString();
    });
    SetOpenFileHandler([&openDialogs](const QString&, const QString&) {
        ++openDialogs;
        return QString();
    });
    Person person;
    person.gateAnswers = {"<cancel>", "错的", "mm", "mm"};
    frame.backupItem->trigger();
    frame.backupItem->trigger();
    QCOMPARE(saveDialogs, 0);
    QCOMPARE(person.texts(), QStringList{"密码错误！不能打开窗口！"});
    frame.backupItem->trigger();
    frame.restoreItem->trigger();
    QCOMPARE(person.prompts, 4);
    QVERIFY(person.allMasked);
    QCOMPARE(saveDialogs, 1);
    QCOMPARE(openDialogs, 1);
}

void TestBackup::backupRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a name that exists") << "exists" << "已经存在。为了不覆盖它，请换一个文件名。";
    QTest::newRow("a folder that cannot be written") << "read-only" << "里写入文件（文件夹不存在、是只读的或者没有权限）";
    QTest::newRow("a folder that does not exist") << "missing" << "里写入文件（文件夹不存在、是只读的或者没有权限）";
    QTest::newRow("a full disk") << "full" << "磁盘空间不足";
}

// Each is told in Chinese after a beep; nothing is left in the folder, and a
// file that was there stays as it was.
void TestBackup::backupRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Office office(m_big);
    QTemporaryDir place;
    QString folder = place.path() + "/";
    QString target = folder + "备份.db";
    std::unique_ptr<ReadOnlyPath> readOnly;
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute("umount", {folder});
    });
    if (kind == "exists") {
        writeFile(target, "别人的文件");
    } else if (kind == "read-only") {
        readOnly = std::make_unique<ReadOnlyPath>(folder);
        if (!readOnly->ok())
            QSKIP(qPrintable(readOnly->why()));
    } else if (kind == "missing") {
        target = folder + "没有的文件夹/备份.db";
    } else if (kind == "full") {
        // A disk of 1 MB; the books are about ten times that.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", folder}) != 0)
            QSKIP("cannot mount a small file system here to fill");
        mounted = true;
    }
    const QStringList before = filesIn(folder);
    const QByteArray existing = sha256(target);

    Person person;
    SetSaveFileHandler([&target](const QString&, const QString&) { return target; });
    BackUpBooksByHand(office.frame.get());
    QCOMPARE(person.messages.size(), 1);
    const ShownMessage m = person.messages[0];
    QVERIFY2(m.text.startsWith(QStringLiteral("备份失败！\n")) && m.text.contains(reason), qPrintable(m.text));
    QCOMPARE(m.flags, int(MB_ICONEXCLAMATION));
    QCOMPARE(person.beeps, 1);
    QCOMPARE(filesIn(folder), before);
    QCOMPARE(sha256(target), existing);
}

void TestBackup::restoreRefusesBadFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << "empty" << "不是松果簿的帐簿或备份";
    QTest::newRow("text file") << "text" << "不是松果簿的帐簿或备份";
    QTest::newRow("another program's database") << "other" << "不是松果簿的帐簿或备份";
    QTest::newRow("newer version") << "newer"
                                   << QStringLiteral("是新版本松果簿的帐簿（版本 %1），本程序只能使用版本 %2 及以前的帐簿")
                                          .arg(kBookVersion + 1)
                                          .arg(kBookVersion);
    QTest::newRow("damaged journal pages") << "damaged" << "已损坏，不能用来恢复";
    QTest::newRow("truncated") << "truncated" << "已损坏，不能用来恢复";
    QTest::newRow("the books themselves") << "itself" << "就是正在使用的帐簿";
}

// Each is refused in Chinese after a beep, before any question: the books on
// disk are byte for byte as they were and nothing is left beside them.
void TestBackup::restoreRefusesBadFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Office office;
    QTemporaryDir place;
    QString file = place.filePath("备份.db");
    if (kind == "empty") {
        writeFile(file, {});
    } else if (kind == "text") {
        writeFile(file, "单位名称,科目名称\n青石工作组,工行\n");
    } else if (kind == "other") {
        onOwnConnection(file, {"create table customers (id integer primary key, name text)"});
    } else if (kind == "newer") {
        QVERIFY(QFile::copy(m_other, file));
        onOwnConnection(file, {QStringLiteral("pragma user_version = %1").arg(kBookVersion + 1)});
    } else if (kind == "damaged") {
        QVERIFY(QFile::copy(m_other, file));
        damagePage(file, QStringLiteral("日记帐"));
        QCOMPARE(CheckBook(file).state, BookState::Ok);  // only a check of every page finds it
    } else if (kind == "truncated") {
        QVERIFY(QFile::copy(m_other, file));
        QFile f(file);
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == "itself") {
        file = office.dbPath();
    }
    office.exec("insert into 凭证分类 (编号, 分类名称) values (7, '今天的')");
    const QByteArray before = booksOnDisk(office.dbPath());
    const QStringList beside = filesIn(office.folder());

    Person person;
    SetOpenFileHandler([&file](const QString&, const QString&) { return file; });
    RestoreBooks(office.frame.get());
    QCOMPARE(person.messages.size(), 1);
    const ShownMessage m = person.messages[0];
    QVERIFY2(m.text.contains(reason) && m.text.endsWith(QStringLiteral("帐簿没有改动。")), qPrintable(m.text));
    QCOMPARE(m.flags, int(MB_ICONEXCLAMATION));
    QCOMPARE(person.beeps, 1);
    QCOMPARE(booksOnDisk(office.dbPath()), before);
    QCOMPARE(filesIn(office.folder()), beside);
    QCOMPARE(office.scalar("select 分类名称 from 凭证分类 where 编号 = 7").toString(), QStringLiteral("今天的"));
}

// The books are first backed up, the open windows close, the backup takes
// their place and they open again in the same unit, operation date and
// operator.
void TestBackup::restoreReplacesTheBooksAndKeepsTheWork()
{
    Office office(m_big);
    const QDate date(2004, 3, 15);
    SetOperationDate(date);
    QString backup;
    {
        Person person;
        SetSaveFileHandler([&backup](const QString& name, const QString&) { return backup = name; });
        BackUpBooksByHand(office.frame.get());
        QCOMPARE(person.beeps, 0);
    }
    office.exec("update 凭证分类 set 分类名称 = '备份以后' where 编号 = 1");
    office.frame->categoriesItem->trigger();
    QCOMPARE(office.frame->MDIClient->subWindowList().size(), 1);

    Person person;
    SetOpenFileHandler([&backup](const QString& folder, const QString&) {
        return folder == BackupFolder(DataModule1->BookPath) ? backup : QString();
    });
    RestoreBooks(office.frame.get());
    QCOMPARE(person.messages.size(), 2);
    QCOMPARE(person.messages[0].flags, int(MB_YESNO | MB_ICONQUESTION));
    QCOMPARE(person.messages[1].flags, int(MB_ICONINFORMATION));
    QVERIFY2(person.messages[1].text.startsWith(QStringLiteral("数据恢复完成！")), qPrintable(person.messages[1].text));
    QVERIFY(office.frame->MDIClient->subWindowList().isEmpty());

    QVERIFY(DataModule1);
    QCOMPARE(office.scalar("select 分类名称 from 凭证分类 where 编号 = 1").toString(), QStringLiteral("旧帐簿"));
    QCOMPARE(office.scalar("pragma user_version").toInt(), kBookVersion);
    QCOMPARE(St.UnitName, kUnit);
    QCOMPARE(St.OperationDate, date);
    QCOMPARE(office.frame->panelText(4), kUnit);
    // The books as they were before, in a backup of their own.
    const QStringList before = QDir(BackupFolder(office.dbPath())).entryList({kBeforeRestorePrefix + "-*.db"});
    QCOMPARE(before.size(), 1);
    QCOMPARE(markOf(BackupFolder(office.dbPath()) + before[0]), QStringLiteral("备份以后"));
    QVERIFY(!QFileInfo::exists(RestoredBookName(office.dbPath())));
    // The windows work on the restored books.
    office.frame->categoriesItem->trigger();
    QCOMPARE(office.frame->MDIClient->subWindowList().size(), 1);
    QCOMPARE(DataModule1->SetFenLei->recordCount(), 1);
}

// The restored books do not have the unit of the work: the sign-in follows.
void TestBackup::restoredBooksWithoutTheUnitAskForSignIn()
{
    Office office(m_other);
    office.exec("insert into 密码管理 (操作员, 密码, 密码管理使用) values ('石头人', '', 1)");
    DataModule1->SetPassword->reopen();
    const QString backup = office.folder() + "备份前.db";
    QVERIFY(BackUpBook(QSqlDatabase::database(DataModule1->ADOC), backup).ok);
    office.addUnit(QStringLiteral("新单位"));
    St.UnitName = QStringLiteral("新单位");
    St.Operator = QStringLiteral("石头人");

    Person person;
    SetOpenFileHandler([&backup](const QString&, const QString&) { return backup; });
    RestoreBooks(office.frame.get());
    QCOMPARE(person.shown, QStringList{office.frame->signInDialog()->objectName()});
    QVERIFY2(person.texts().last().startsWith(QStringLiteral("数据恢复完成！")), qPrintable(person.texts().join('|')));
    QCOMPARE(St.UnitName, kUnit);  // the sign-in was left: the work goes on in the first unit
}

// A backup of an older version is restored as it is and brought up to date
// when the books open, as at start.
void TestBackup::olderBackupIsUpgradedWhenItOpens()
{
    TestBooks books;
    const QString old = books.folder() + "第一版.db";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v0"));
        db.setDatabaseName(old);
        QVERIFY(db.open());
        QFile schema(QStringLiteral(SGB_SCHEMA));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(RunSqlScript(db, QString::fromUtf8(schema.readAll()), &error), qPrintable(error));
        QSqlQuery(db).exec("insert into 凭证分类 (编号, 分类名称) values (1, '第一版')");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v0"));
    const BackupCheck check = CheckBackupFile(old, books.dbPath());
    QVERIFY2(check.ok, qPrintable(check.why));
    QCOMPARE(check.version, 0);
    QVERIFY(PrepareRestore(old, books.dbPath()).ok);
    QString why;
    QVERIFY2(PutRestoredBookInPlace(books.dbPath(), &why), qPrintable(why));
    books.openDataModule();
    QCOMPARE(books.scalar("pragma user_version").toInt(), kBookVersion);
    QCOMPARE(books.scalar("select 分类名称 from 凭证分类").toString(), QStringLiteral("第一版"));
}

// One backup on the first start of a day; none the same day again, none for
// books that have not changed since; the newest three kept; an unfinished
// copy is never counted and goes at the next backup.
void TestBackup::dailyBackupsRotateAndSkipUnchangedBooks()
{
    TestBooks books;
    setKeep(books.folder(), 3);
    const QString folder = BackupFolder(books.dbPath());
    auto at = [](int day, int hour) { return QDateTime(QDate(2024, 5, day), QTime(hour, 30)); };

    DailyRun run = runProgram(books, at(1, 8), false);
    QCOMPARE(run.outcome.decision, DailyDecision::Due);
    QVERIFY2(run.outcome.copy.ok, qPrintable(run.outcome.copy.error));
    QCOMPARE(DailyBackups(folder), QStringList{"松果簿自动备份-20240501-0830.db"});
    QCOMPARE(runProgram(books, at(1, 14), true).outcome.decision, DailyDecision::DoneToday);
    QCOMPARE(runProgram(books, at(2, 8), false).outcome.decision, DailyDecision::Due);  // changed on the 1st
    QCOMPARE(runProgram(books, at(2, 9), false).outcome.decision, DailyDecision::DoneToday);
    QCOMPARE(runProgram(books, at(3, 8), false).outcome.decision, DailyDecision::Unchanged);
    QCOMPARE(runProgram(books, at(4, 8), false).outcome.decision, DailyDecision::Unchanged);
    // Another program changes the books while the program runs and writes nothing itself.
    QCOMPARE(runProgram(books, at(4, 9), false, true, [&books] {
                 onOwnConnection(books.dbPath(), {"insert into 凭证分类 (编号, 分类名称) values (2, '同时')"});
             }).outcome.decision,
             DailyDecision::DoneToday);
    QCOMPARE(ReadDailyState(books.dbPath()).unchanged, QString());  // the next start copies them
    // ... and while it is not running.
    onOwnConnection(books.dbPath(), {"insert into 凭证分类 (编号, 分类名称) values (1, '别的程序')"});
    QCOMPARE(runProgram(books, at(5, 8), false).outcome.decision, DailyDecision::Due);
    // A run that ends without closing the books (killed) leaves them changed for all the next start knows.
    runProgram(books, at(6, 8), false, false);
    QCOMPARE(runProgram(books, at(7, 8), false).outcome.decision, DailyDecision::Due);

    // Unfinished copies, one dated later than any backup, are no backups,
    // and the next start removes them, though no backup is due.
    writeFile(folder + "松果簿自动备份-20991231-2359.db.tmp", "half");
    writeFile(folder + "松果簿自动备份-20991231-2359.db.tmp-journal", "half");
    QCOMPARE(DailyBackups(folder),
             QStringList({"松果簿自动备份-20240502-0830.db", "松果簿自动备份-20240505-0830.db", "松果簿自动备份-20240507-0830.db"}));
    QCOMPARE(runProgram(books, at(8, 8), true).outcome.decision, DailyDecision::Unchanged);
    QCOMPARE(QDir(folder).entryList({"*.tmp*"}, QDir::Files), QStringList());
    run = runProgram(books, at(9, 8), false);
    QCOMPARE(run.outcome.decision, DailyDecision::Due);
    QCOMPARE(run.outcome.removed, QStringList{"松果簿自动备份-20240502-0830.db"});
    QStringList expected = {"松果簿自动备份-20240505-0830.db", "松果簿自动备份-20240507-0830.db",
                            "松果簿自动备份-20240509-0830.db"};
    QCOMPARE(DailyBackups(folder), expected);
    expected << "自动备份.ini";
    expected.sort();
    QStringList files = filesIn(folder);
    files.sort();
    QCOMPARE(files, expected);
    // Backups by hand and before a restore are never rotated away.
    writeFile(folder + "松果簿备份-20240101-0800.db", "");
    writeFile(folder + "松果簿恢复前备份-20240101-0800.db", "");
    runProgram(books, at(9, 9), true);
    QCOMPARE(runProgram(books, at(10, 8), false).outcome.removed, QStringList{"松果簿自动备份-20240505-0830.db"});
    QVERIFY(QFileInfo::exists(folder + "松果簿备份-20240101-0800.db"));
    QVERIFY(QFileInfo::exists(folder + "松果簿恢复前备份-20240101-0800.db"));
    for (const QString& name : DailyBackups(folder))
        QVERIFY2(CheckBackupFile(folder + name, books.dbPath()).ok, qPrintable(name));

    // Keep=0: no daily backup at all.
    setKeep(books.folder(), 0);
    runProgram(books, at(11, 8), true);
    QCOMPARE(runProgram(books, at(12, 8), false).outcome.decision, DailyDecision::Off);
    QCOMPARE(DailyBackups(folder).size(), 3);
}

// The program is killed on four days in a row after the day's entry is
// saved (it sits in the write-ahead log): every day's entry is in a daily
// backup made at the next start.
void TestBackup::killedRunsOnFourDaysAreAllBackedUp()
{
    TestBooks books;
    const QString folder = BackupFolder(books.dbPath());
    for (int day = 1; day <= 5; ++day) {
        std::unique_ptr<QProcess> program(
            startHelper({"--work-one-day", books.folder(), QDate(2024, 5, day).toString(Qt::ISODate)}));
        QVERIFY2(waitForLine(*program, "written"), program->readAllStandardError().right(2000));
        program->kill();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY2(QFileInfo(books.dbPath() + "-wal").size() > 0, "the kill left no log");
    }
    QStringList backedUp;
    for (const QString& name : DailyBackups(folder)) {
        QVERIFY2(CheckBackupFile(folder + name, books.dbPath()).ok, qPrintable(name));
        backedUp << name.mid(kDailyBackupPrefix.size() + 1, 8) + ':' + markOf(folder + name);
    }
    QCOMPARE(backedUp, QStringList({"20240501:", "20240502:第1天", "20240503:第1天,第2天", "20240504:第1天,第2天,第3天",
                                    "20240505:第1天,第2天,第3天,第4天"}));
}

void TestBackup::backupsAreAsPrivateAsTheBooks_data()
{
    QTest::addColumn<int>("bookMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("backupFolderMode");
    QTest::newRow("the owner's alone") << 0600 << 0755 << 0700;
    QTest::newRow("read by the group") << 0640 << 0750 << 0750;
    QTest::newRow("read by the group, in a folder it may only pass") << 0640 << 0711 << 0710;
    QTest::newRow("read by everyone") << 0644 << 0755 << 0755;
}

// Backups by hand, daily and before a restore have the books' permissions,
// the restored books keep them, and the folder 备份 lets nobody in whom the
// books or their folder keep out.
void TestBackup::backupsAreAsPrivateAsTheBooks()
{
    QFETCH(int, bookMode);
    QFETCH(int, folderMode);
    QFETCH(int, backupFolderMode);
    Office office;
    const QString path = office.dbPath();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(bookMode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(office.folder()).constData(), mode_t(folderMode)) == 0);
    const auto modeOf = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    Person person;
    QString byHand;
    SetSaveFileHandler([&byHand](const QString& name, const QString&) { return byHand = name; });
    BackUpBooksByHand(office.frame.get());
    const DailyOutcome daily = BackUpDailyAt(QSqlDatabase::database(DataModule1->ADOC), path, QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
    QVERIFY2(daily.copy.ok, qPrintable(daily.copy.error));
    SetOpenFileHandler([&byHand](const QString&, const QString&) { return byHand; });
    RestoreBooks(office.frame.get());
    QVERIFY2(person.texts().last().startsWith(QStringLiteral("数据恢复完成！")), qPrintable(person.texts().join('|')));

    const QString folder = BackupFolder(path);
    QCOMPARE(QString::number(modeOf(folder), 8), QString::number(backupFolderMode, 8));
    const QStringList backups = QDir(folder).entryList({"*.db"}, QDir::Files);
    QCOMPARE(backups.size(), 3);
    for (const QString& name : backups)
        QCOMPARE(name + ' ' + QString::number(modeOf(folder + name), 8), name + ' ' + QString::number(bookMode, 8));
    QCOMPARE(QString::number(modeOf(path), 8), QString::number(bookMode, 8));
}

// A backup folder that cannot be written: one notice, the books open and take writes.
void TestBackup::dailyBackupFailureIsToldOnceAndWorkGoesOn()
{
    TestBooks books;
    const QString folder = BackupFolder(books.dbPath());
    QVERIFY(QDir().mkpath(folder));
    ReadOnlyPath readOnly(folder);
    if (!readOnly.ok())
        QSKIP(qPrintable(readOnly.why()));
    MessageRecorder person;
    TDataModule1::BeforeFirstWrite = BackUpDaily;
    QVERIFY(TDataModule1::Create());
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.startsWith(QStringLiteral("今天的自动备份没有做成，可以照常工作")),
             qPrintable(person.messages[0].text));
    QCOMPARE(person.messages[0].flags, int(MB_ICONEXCLAMATION));
    books.exec("insert into 凭证分类 (编号, 分类名称) values (1, '照常')");
    QCOMPARE(books.scalar("pragma journal_mode").toString(), QStringLiteral("wal"));
}

// Killed at random moments while it backs up again and again: every backup
// with a finished name is a whole book, the unfinished copy never counts, the
// next run removes it, and the books are untouched.
void TestBackup::killedBackupsLeaveNoBackupHalfWritten()
{
    TestBooks books;
    QFile::remove(books.dbPath());
    QVERIFY(QFile::copy(m_big, books.dbPath()));
    const QString folder = BackupFolder(books.dbPath());
    const QByteArray marked = markOf(books.dbPath()).toUtf8();
    int unfinishedSeen = 0;
    qint64 duration = 0;  // of one backup, from "ready" on
    for (int round = 0; round < 20; ++round) {
        std::unique_ptr<QProcess> helper(startHelper({"--back-up-repeatedly", books.folder()}));
        QVERIFY2(waitForLine(*helper, "ready"), helper->readAllStandardError().right(2000));
        if (round == 0) {
            // The first kill follows the first whole backup and tells how long one takes here.
            QElapsedTimer clock;
            clock.start();
            QVERIFY2(waitForLine(*helper, "copied"), helper->readAllStandardError().right(2000));
            duration = clock.elapsed();
        } else {
            // The kills fall anywhere over three backups.
            QThread::msleep(QRandomGenerator::global()->bounded(qMax<qint64>(20, duration * 3)));
        }
        helper->kill();
        QVERIFY(helper->waitForFinished(10000));
        QCOMPARE(helper->exitStatus(), QProcess::CrashExit);

        const QStringList backups = DailyBackups(folder);
        QVERIFY(!backups.isEmpty());
        QVERIFY(backups.size() <= 4);  // three kept, and one finished just before the kill
        for (const QString& name : backups) {
            QVERIFY(!name.contains(".tmp"));
            const BackupCheck check = CheckBackupFile(folder + name, books.dbPath());
            QVERIFY2(check.ok, qPrintable(name + ": " + check.why));
        }
        const QStringList unfinished = QDir(folder).entryList({"*.tmp", "*.tmp-journal"}, QDir::Files);
        QVERIFY2(unfinished.size() <= 2, qPrintable(unfinished.join(',')));  // this run's only
        unfinishedSeen += !unfinished.isEmpty();
        QCOMPARE(CheckBook(books.dbPath()).state, BookState::Ok);
        QCOMPARE(markOf(books.dbPath()).toUtf8(), marked);
    }
    qInfo("a backup took %lld ms; %d of 20 kills met a copy being written", duration, unfinishedSeen);
    QVERIFY2(unfinishedSeen > 0, "no kill met a copy being written");
    QCOMPARE(onOwnConnection(books.dbPath(), {"pragma integrity_check"}).toString(), QStringLiteral("ok"));
}

// Killed at random moments while it restores: the books are always either
// the old ones or the restored ones, whole, and the next start removes what
// the restore left.
void TestBackup::killedRestoresLeaveOldOrRestoredBooks()
{
    TestBooks books;
    const QString backup = m_made.filePath("restore-from.db");
    if (!QFileInfo::exists(backup))
        QVERIFY(QFile::copy(m_other, backup));
    int old = 0, restored = 0;
    const int rounds = 20;
    qint64 duration = 0;  // of a whole restore, from "ready" on
    for (int round = 0; round <= rounds; ++round) {
        for (const QString& f : filesIn(books.folder()))
            QFile::remove(books.folder() + f);
        QVERIFY(QFile::copy(m_big, books.dbPath()));
        std::unique_ptr<QProcess> helper(startHelper({"--restore", books.folder(), backup}));
        QVERIFY2(waitForLine(*helper, "ready"), helper->readAllStandardError().right(2000));
        if (round == 0) {
            // The first runs to its end and tells how long a restore takes here.
            QElapsedTimer clock;
            clock.start();
            QVERIFY2(waitForLine(*helper, "restored"), helper->readAllStandardError().right(2000));
            duration = clock.elapsed();
            QVERIFY(helper->waitForFinished(30000));
            QCOMPARE(helper->exitCode(), 0);
        } else {
            // The kills fall over the whole restore and a little after.
            QThread::msleep(QRandomGenerator::global()->bounded(qMax<qint64>(20, duration * 3 / 2)));
            helper->kill();
            QVERIFY(helper->waitForFinished(10000));
        }
        const QString mark = markOf(books.dbPath());
        QVERIFY2(mark == QStringLiteral("旧帐簿") || mark == QStringLiteral("备份帐簿"), qPrintable(mark));
        (mark == QStringLiteral("旧帐簿") ? old : restored) += 1;
        QCOMPARE(CheckBook(books.dbPath()).state, BookState::Ok);
        QCOMPARE(onOwnConnection(books.dbPath(), {"pragma integrity_check"}).toString(), QStringLiteral("ok"));
        // The next start opens the books and clears what the restore left.
        MessageRecorder person;
        TDataModule1::BeforeFirstWrite = BackUpDaily;
        books.openDataModule();
        TDataModule1::BeforeFirstWrite = {};
        QCOMPARE(QDir(books.folder()).entryList({"*.tmp*"}, QDir::Files), QStringList());
        QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), mark == QStringLiteral("旧帐簿") ? 60000 : 20000);
        delete DataModule1;
    }
    qInfo("a restore took %lld ms; %d left the old books, %d the restored ones (the first ran to its end)", duration, old,
          restored);
    QVERIFY2(old > 0, "no kill came before the books were replaced");
    QVERIFY2(restored > 1, "no kill came after the books were replaced");
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--back-up-repeatedly") == 0)
        return backUpRepeatedly(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && qstrcmp(argv[1], "--work-one-day") == 0)
        return workOneDay(argc, argv, QString::fromLocal8Bit(argv[2]), QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate));
    if (argc == 4 && qstrcmp(argv[1], "--restore") == 0)
        return restoreOnce(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QApplication app(argc, argv);
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup.moc"
