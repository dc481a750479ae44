#include "BackupMenu.h"

#include "MainWindow.h"
#include "backup/BookBackup.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/SqlDialect.h"
#include "masterdata/Units.h"
#include "operators/Operators.h"
#include "operators/SignInDialog.h"
#include "platform/MsgBox.h"
#include "platform/Progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QSqlDatabase>

namespace {

// The daily backup's view of the books as this run opened them, for the close.
DailyOutcome g_opened;
// Their data version once they were open for work.
qint64 g_dataVersion = -1;

// Books smaller than this copy in a blink; the gauge stays still.
constexpr qint64 kPagesWorthAGauge = 2560;  // 10 MB of 4 KB pages

CopyProgress gauge()
{
    return [](qint64 done, qint64 total) {
        if (total >= kPagesWorthAGauge)
            ShowProgress(int(done * 100 / total));
    };
}

QString sizeText(qint64 bytes)
{
    const QLocale c(QLocale::Chinese, QLocale::China);
    const QString exact = c.toString(bytes) + QStringLiteral(" 字节");
    if (bytes < 1024 * 1024)
        return exact;
    return QStringLiteral("%1 MB（%2）").arg(c.toString(double(bytes) / (1024 * 1024), 'f', 1), exact);
}

QSqlDatabase books() { return QSqlDatabase::database(DataModule1->ADOC, false); }

// Only the SQLite books have a file to copy.
bool RefuseWithoutBookFile(const QString& caption)
{
    if (!DataModule1->BookPath.isEmpty())
        return false;
    Beep();
    MessageBox(BooksOnServer() ? QStringLiteral("帐簿在服务器上，由服务器备份和恢复（例如 pg_dump），不能在程序里备份或恢复。")
                               : QStringLiteral("帐簿不是 SQLite 帐簿文件，不能在程序里备份或恢复。"),
               caption, MB_ICONEXCLAMATION);
    return true;
}

// After the books opened again: the unit, operator and operation date of the
// work stay when the restored books still know them; otherwise someone signs in.
void FollowRestoredBooks(MainWindow* frame, const FSt& before)
{
    const bool unitThere = DataModule1->SetDanWei
                               ->lookup({QStringLiteral("单位名称")}, {before.UnitName}, QStringLiteral("单位名称"))
                               .isValid();
    St.UnitName = unitThere ? before.UnitName : FirstUnit();
    if (DataModule1->SetPassword->isEmpty()) {
        St.Operator = QStringLiteral("");
    } else if (!unitThere || !OperatorListed(before.Operator)) {
        frame->showOperatorAndUnit();
        frame->signInDialog()->SignIn();
    }
    FollowCurrentRights();
    frame->showOperatorAndUnit();
}

}  // namespace

void BackUpBooksByHand(MainWindow* frame)
{
    const QString caption = QStringLiteral("数据备份");
    if (RefuseWithoutBookFile(caption))
        return;
    const QString folder = BackupFolder(DataModule1->BookPath);
    MakeBackupFolder(DataModule1->BookPath);
    RemoveUnfinishedBackups(folder);
    const QString target = SaveFileName(frame, FreeBackupName(folder, kBackupPrefix, QDateTime::currentDateTime()),
                                        QStringLiteral("松果簿帐簿备份 (*.db)"), false);
    if (target.isEmpty())
        return;
    const CopyResult copy = BackUpBook(books(), target, gauge());
    ShowProgress(0);
    if (!copy.ok) {
        Beep();
        MessageBox(QStringLiteral("备份失败！\n") + copy.error, caption, MB_ICONEXCLAMATION);
        return;
    }
    MessageBox(QStringLiteral("备份完成！\n\n备份文件：%1\n大小：%2").arg(QDir::toNativeSeparators(target), sizeText(copy.size)),
               caption, MB_ICONINFORMATION);
}

namespace {

const QString kRestoreCaption = QStringLiteral("数据恢复");

void refuseRestore(const QString& why)
{
    Beep();
    MessageBox(why, kRestoreCaption, MB_ICONEXCLAMATION);
}

// The backup the cashier picks, checked and confirmed; empty when none is.
QString chooseBackup(MainWindow* frame, const QString& path)
{
    const QString folder = BackupFolder(path);
    const QString chosen = OpenFileName(frame, QFileInfo::exists(folder) ? folder : QFileInfo(path).absolutePath(),
                                        QStringLiteral("松果簿帐簿备份 (*.db);;所有文件 (*)"));
    if (chosen.isEmpty())
        return {};
    const BackupCheck check = CheckBackupFile(chosen, path);
    if (!check.ok) {
        refuseRestore(check.why);
        return {};
    }
    if (MessageBox(QStringLiteral("用备份“%1”替换现在的帐簿吗？\n\n现在的帐簿会先备份到“备份”文件夹，打开的窗口都会关闭。")
                       .arg(QFileInfo(chosen).fileName()),
                   kRestoreCaption, MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return {};
    return chosen;
}

// The books as they are now, copied into the backup folder first; false
// when the restore goes no further. Damaged books that cannot be copied are
// replaced only when the cashier says so.
bool backUpBeforeRestore(const QString& path, QString* before)
{
    const QString folder = BackupFolder(path);
    MakeBackupFolder(path);
    RemoveUnfinishedBackups(folder);
    *before = FreeBackupName(folder, kBeforeRestorePrefix, QDateTime::currentDateTime());
    const CopyResult saved = BackUpBook(books(), *before, gauge());
    ShowProgress(0);
    if (saved.ok)
        return true;
    if (!DataModule1->Damaged) {
        refuseRestore(QStringLiteral("现在的帐簿没能先备份，所以没有恢复：\n") + saved.error + QStringLiteral("\n\n帐簿没有改动。"));
        return false;
    }
    return MessageBox(QStringLiteral("已损坏的帐簿没能先备份：\n%1\n\n仍然用备份替换它吗？").arg(saved.error), kRestoreCaption,
                      MB_YESNO | MB_ICONQUESTION)
           == IDYES;
}

// Every window that reads the books goes before the connection does; false
// (and nothing changed) when one stays open.
bool closeWindowsForRestore(MainWindow* frame, const QString& path)
{
    frame->MDIClient->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (frame->MDIClient->subWindowList().isEmpty())
        return true;
    RemoveRestoreLeftovers(path);
    refuseRestore(QStringLiteral("有窗口没有关闭，所以没有恢复。请关闭所有窗口后再恢复。\n\n帐簿没有改动。"));
    return false;
}

enum class Swap { Replaced, Kept, ProgramEnds };

// The prepared copy put in place of the books, and the books opened again
// with the work (unit, operator, date) as far as they still know it.
Swap swapBooks(MainWindow* frame, const QString& path, QString* why)
{
    const FSt work = St;
    QObject* owner = DataModule1->parent();
    delete DataModule1;
    const bool replaced = PutRestoredBookInPlace(path, why);
    if (replaced)
        ForgetUnchangedBook(path);
    else
        RemoveRestoreLeftovers(path);
    if (!TDataModule1::Create(owner)) {
        // The books do not open (the message has said why): the program cannot go on.
        frame->close();
        QCoreApplication::exit(1);
        return Swap::ProgramEnds;
    }
    NoteBooksOpened();
    FollowRestoredBooks(frame, work);
    return replaced ? Swap::Replaced : Swap::Kept;
}

}  // namespace

void RestoreBooks(MainWindow* frame)
{
    if (RefuseWithoutBookFile(kRestoreCaption))
        return;
    // Damaged books are what a restore is for; books on a read-only medium cannot be replaced.
    if (!DataModule1->Damaged && RefuseWrite(kRestoreCaption))
        return;
    const QString path = DataModule1->BookPath;
    const QString chosen = chooseBackup(frame, path);
    if (chosen.isEmpty())
        return;
    QString before;
    if (!backUpBeforeRestore(path, &before))
        return;
    const CopyResult prepared = PrepareRestore(chosen, path, gauge());
    ShowProgress(0);
    if (!prepared.ok) {
        refuseRestore(QStringLiteral("没有恢复：\n") + prepared.error + QStringLiteral("\n\n帐簿没有改动。"));
        return;
    }
    if (!closeWindowsForRestore(frame, path))
        return;
    QString why;
    switch (swapBooks(frame, path, &why)) {
    case Swap::ProgramEnds:
        return;
    case Swap::Kept:
        refuseRestore(QStringLiteral("没有恢复：\n") + why + QStringLiteral("\n\n帐簿没有改动。"));
        return;
    case Swap::Replaced:
        MessageBox(QStringLiteral("数据恢复完成！\n\n恢复前的帐簿已备份为：%1").arg(QDir::toNativeSeparators(before)),
                   kRestoreCaption, MB_ICONINFORMATION);
        return;
    }
}

void BackUpDaily(const QSqlDatabase& db, const QString& bookPath)
{
    BackUpDailyAt(db, bookPath, QDateTime::currentDateTime());
}

DailyOutcome BackUpDailyAt(const QSqlDatabase& db, const QString& bookPath, const QDateTime& now)
{
    RemoveRestoreLeftovers(bookPath);
    g_opened = RunDailyBackup(db, bookPath, DailyBackupsKept(), now, BookFingerprint(db, bookPath), gauge());
    ShowProgress(0);
    if (g_opened.decision == DailyDecision::Due && !g_opened.copy.ok)
        MessageBox(QStringLiteral("今天的自动备份没有做成，可以照常工作：\n%1\n\n可以用“设置”菜单的“数据备份”手工备份。")
                       .arg(g_opened.copy.error),
                   QStringLiteral("松果簿"), MB_ICONEXCLAMATION);
    return g_opened;
}

void NoteBooksOpened()
{
    g_dataVersion = DataModule1 ? BooksDataVersion(books()) : -1;
}

void NoteBooksClosing()
{
    if (!DataModule1 || DataModule1->BookPath.isEmpty() || DataModule1->ReadOnly)
        return;
    const QString path = DataModule1->BookPath;
    const bool written = BooksWrittenSinceOpen(books(), g_dataVersion);
    delete DataModule1;
    NoteBookClosed(path, g_opened.heldAs, written);
}
