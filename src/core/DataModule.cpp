#include "core/DataModule.h"

#include "core/BookFile.h"
#include "core/BookVersion.h"
#include "core/DatabaseErrors.h"
#include "core/ServerBook.h"
#include "platform/Desktop.h"
#include "platform/ProgramPlaces.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/ReusedStatement.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>


TDataModule1* DataModule1 = nullptr;
std::function<void(const QSqlDatabase&, const QString&)> TDataModule1::BeforeFirstWrite;

namespace {

// How long a write waits for another program that holds the books for a
// moment (a backup, a second reader) before it is refused as locked.
const int kBusyTimeoutMs = 2000;

}  // namespace

void ShowDatabaseError(const QString& text)
{
    // Damage found while working: the books are only viewed from now on.
    if (SaysDamaged(text) && DataModule1 && DataModule1->MarkDamaged(text))
        return;
    // A refusal is never an empty box, whatever the driver kept back.
    MessageBox(ExplainDatabaseError(text.trimmed().isEmpty() ? QStringLiteral("帐簿没有完成这个操作，数据库没有说明原因。") : text),
               QStringLiteral("松果簿"), MB_ICONERROR);
}

bool RefuseWrite(const QString& caption)
{
    if (!DataModule1 || !DataModule1->ReadOnly)
        return false;
    Beep();
    MessageBox(DataModule1->Damaged ? QStringLiteral("帐簿文件已损坏，只能查看，不能保存修改。请用备份的帐簿文件替换它。")
                                    : ReadOnlyBooksNotice(),
               caption.isEmpty() ? QStringLiteral("松果簿") : caption, MB_ICONEXCLAMATION);
    return true;
}

namespace {
// The books could not be brought up to this program's version; they are as they were.
class UpgradeFailed : public DbError {
public:
    using DbError::DbError;
};

// A look at the books found them unfit to open; the text says why, in Chinese.
class BookRefused : public DbError {
public:
    using DbError::DbError;
};

void pragma(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw DbError(q.lastError().text());
}
}  // namespace

QString DatabasePassword()
{
    // A connection password is handed to the driver as it is, so it cannot be
    // kept hashed; it stays out of the settings file instead.
    static const QString builtIn = QStringLiteral("kestrelmoonfig42x");
    return Setting(QStringLiteral("Database/Password"), builtIn).toString();
}

QString ConnectionString(const QString& folder, const QString& password)
{
    const QString path = folder + QStringLiteral("songguobu.MDB");
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=True;Extended Properties=\"")
           + QStringLiteral("DBQ=") + path + QStringLiteral(";;Driver={Microsoft Access Driver (*.mdb)};")
           + QStringLiteral("DriverId=281;FIL=MS Access;PageTimeout=5;PWD=") + password
           + QStringLiteral(";SafeTransactions=0;Threads=3;UserCommitSync=Yes;\"");
}

TDataModule1::TDataModule1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
    ADOC = QStringLiteral("ADOC");
    auto make = [this](const char* name) { return new Dataset(QString::fromLatin1(name), this); };
    Grid = make("Grid");
    ZhiPiao = make("ZhiPiao");
    SetDanWei = make("SetDanWei");
    SetFenLei = make("SetFenLei");
    SetJieShuan = make("SetJieShuan");
    SetPassword = make("SetPassword");
    ZhangCe = make("ZhangCe");
    ZhangCeTiaoJieBiao = make("ZhangCeTiaoJieBiao");
    SetZhiPiao = make("SetZhiPiao");
    ZhangCeC = make("ZhangCeC");
    SqlUpdate = make("SqlUpdate");
    Other1 = make("Other1");
    Other2 = make("Other2");
    Print1 = make("Print1");

    for (Dataset* ds : findChildren<Dataset*>()) {
        ds->setConnectionName(ADOC);
        // A refused post shows the database's own text; the caller then recovers.
        if (ds != Grid && ds != ZhiPiao)
            ds->onPostError = [](Dataset&, const QString& text) { ShowDatabaseError(text); };
    }
    SetConnectionRestorer([this](const QString& connection) {
        if (connection == ADOC)
            restoreServerConnection();
    });
    SetErrorReporter([](const std::exception& e) {
        if (const auto* db = dynamic_cast<const DbError*>(&e))
            ShowDatabaseError(db->text());
        else
            MessageBox(QString::fromUtf8(e.what()), QStringLiteral("松果簿"), MB_ICONERROR);
    });
}

TDataModule1::~TDataModule1()
{
    for (Dataset* ds : findChildren<Dataset*>())
        ds->close();
    ForgetStatements(ADOC);
    {
        QSqlDatabase db = QSqlDatabase::database(ADOC, false);
        // At rest the books are a single file again, so that a copy on a
        // read-only medium opens anywhere without its write-ahead log.
        if (db.isOpen() && !ReadOnly && db.driverName() == QLatin1String("QSQLITE")) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("pragma journal_mode = delete"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(ADOC);
    if (DataModule1 == this)
        DataModule1 = nullptr;
    SetErrorReporter({});
    SetConnectionRestorer({});
}

TDataModule1* TDataModule1::Create(QObject* parent)
{
    auto* dm = new TDataModule1(parent);
    try {
        dm->connectAndOpen();
    } catch (const UpgradeFailed& e) {
        delete dm;
        MessageBox(QStringLiteral("帐簿升级失败，帐簿没有改动：\n") + ExplainDatabaseError(e.text()), QStringLiteral("松果簿"),
                   MB_ICONERROR);
        return nullptr;
    } catch (const BookRefused& e) {
        delete dm;
        MessageBox(QStringLiteral("连接数据库失败！\n") + e.text(), QStringLiteral("松果簿"), MB_ICONEXCLAMATION);
        return nullptr;
    } catch (const DbError& e) {
        const QString path = dm->BookPath;
        delete dm;
        const QString why = path.isEmpty() ? e.text() : WhyBookCannotOpen(CheckFromError(e.text(), path), path);
        MessageBox(QStringLiteral("连接数据库失败！\n") + why, QStringLiteral("松果簿"), MB_ICONEXCLAMATION);
        return nullptr;
    }
    DataModule1 = dm;
    if (dm->Damaged)
        MessageBox(DamagedBooksNotice(dm->BookPath), QStringLiteral("松果簿"), MB_ICONERROR);
    else if (dm->ReadOnly)
        MessageBox(ReadOnlyBooksNotice(), QStringLiteral("松果簿"), MB_ICONEXCLAMATION);
    return dm;
}

void TDataModule1::connectAndOpen()
{
    const QString folder = Places().books;
    const QString driver = Setting(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE")).toString();

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, ADOC);
    if (!db.isValid())
        throw DbError(QStringLiteral("找不到数据库驱动程序“%1”，请检查 songguobu.ini 里的 Driver 设置。").arg(driver));
    // Any driver but ODBC's and the server's opens a book file.
    const bool sqlite = driver != QLatin1String("QODBC") && driver != QLatin1String(kServerDriver);
    if (driver == QLatin1String("QODBC")) {
        db.setDatabaseName(ConnectionString(folder, DatabasePassword()));
    } else if (driver == QLatin1String(kServerDriver)) {
        // The server keeps the books whole and shared; what a file needs
        // (the look before opening, read-only media, the daily copy) is not asked.
        QString why;
        const ServerSettings settings = ServerSettingsFromIni();
        if (!OpenServer(db, settings, &why))
            throw BookRefused(why);
        // A role without grants is refused for what it is, not as an upgrade.
        if (!PrepareServerBook(db, &why)) {
            if (SaysNoRights(why))
                throw BookRefused(WhyServerRefused(settings, why));
            throw UpgradeFailed(why);
        }
        if (!StartServerSession(db, &why))
            throw BookRefused(WhyServerRefused(settings, why));
        // Each statement is then planned once a session, and costs one round trip a call.
        ReuseStatements(ADOC);
    } else {
        const QString path = folder + QStringLiteral("songguobu.db");
        BookPath = path;
        // A look first, through a connection of its own: a file that is no
        // book, or a newer one, is left exactly as it is. A write that a kill
        // cut short is rolled back before, which the look alone cannot do.
        RollBackInterruptedWrite(path);
        const BookCheck check = CheckBook(path);
        if (check.state != BookState::Ok && check.state != BookState::Damaged)
            throw BookRefused(WhyBookCannotOpen(check, path));
        db.setDatabaseName(path);
        // Books that cannot be written are opened for reading only, so that
        // they can still be looked at; every write command then refuses at
        // once. Damaged books are never written to.
        Damaged = check.state == BookState::Damaged;
        ReadOnly = Damaged || BooksAreReadOnly(path);
        if (ReadOnly && !Damaged && check.version < kBookVersion)
            throw BookRefused(QStringLiteral("帐簿“%1”是旧版本（%2）的，要升级后才能使用，但它是只读的。"
                                             "请把它复制到可以写入的文件夹，从那里打开。")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(check.version));
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
        if (ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
    }
    if (!db.isOpen() && !db.open())
        throw DbError(db.lastError().text());
    if (sqlite && ReadOnly) {
        // The book is printed through a work table; a temporary one of this
        // connection stands in for it, so that a read-only book still prints.
        pragma(db, QStringLiteral("create temp table 日记帐打印 as select * from main.日记帐打印 where 0"));
    }
    if (sqlite && !ReadOnly) {
        if (BeforeFirstWrite)
            BeforeFirstWrite(db, BookPath);
        QString why;
        if (!UpgradeBook(db, db.databaseName(), &why))
            throw UpgradeFailed(why);
        // A commit is on disk once it returns, even across a power loss, and
        // costs one write of the log instead of the journal's several syncs.
        pragma(db, QStringLiteral("pragma journal_mode = wal"));
        pragma(db, QStringLiteral("pragma synchronous = full"));
    }

    Grid->setTable(QStringLiteral("网格"));
    Grid->open();
    ZhiPiao->setTable(QStringLiteral("支票"));
    ZhiPiao->open();
    SetDanWei->setSql(QStringLiteral("select * from 单位设置"));
    SetDanWei->open();
    SetFenLei->setSql(QStringLiteral("select * from 凭证分类"));
    SetFenLei->open();
    SetJieShuan->setSql(QStringLiteral("select * from 结算方式"));
    SetJieShuan->open();
    SetPassword->setSql(QStringLiteral("select * from 密码管理"));
    SetPassword->open();
}

void TDataModule1::restoreServerConnection()
{
    QSqlDatabase db = QSqlDatabase::database(ADOC, false);
    ForgetStatements(ADOC);
    db.close();
    QString why;
    if (!OpenServer(db, ServerSettingsFromIni(), &why) || !StartServerSession(db, &why)) {
        db.close();
        throw DbError(why);
    }
    ReuseStatements(ADOC);
    // The lists that a failed read left closed are read again; the windows
    // read theirs as the command goes on.
    for (Dataset* list : {Grid, ZhiPiao, SetDanWei, SetFenLei, SetJieShuan, SetPassword})
        if (!list->active())
            list->open();
    MessageBox(QStringLiteral("已重新连接帐簿服务器。"), QStringLiteral("松果簿"), MB_ICONINFORMATION);
}

bool TDataModule1::MarkDamaged(const QString& finding)
{
    if (Damaged)
        return false;
    Damaged = true;
    ReadOnly = true;
    // From here on the connection refuses every change, whoever asks.
    QSqlQuery q(QSqlDatabase::database(ADOC, false));
    q.exec(QStringLiteral("pragma query_only = 1"));
    MessageBox(DamagedBooksNotice(BookPath) + QStringLiteral("\n\n") + finding, QStringLiteral("松果簿"), MB_ICONERROR);
    emit booksDamaged();
    return true;
}

std::optional<int> TDataModule1::GetColumnWidth(const QString& name, int numbers) const
{
    const QVariant size = Grid->lookup({QStringLiteral("Name"), QStringLiteral("Numbers")}, {name, numbers},
                                       QStringLiteral("Size"));
    if (size.isNull())
        return std::nullopt;
    return size.toInt();
}

void TDataModule1::SaveColumnWidth(const QString& name, int numbers, int size)
{
    // Widths are a convenience: a book that is only viewed keeps its own.
    if (ReadOnly)
        return;
    if (!Grid->locate({QStringLiteral("Name"), QStringLiteral("Numbers")}, {name, numbers}, true))
        return;
    Grid->edit();
    Grid->setValue(QStringLiteral("Size"), size);
    Grid->post();
}
