#pragma once
// 设置 → 数据备份 and 数据恢复, and the daily backup at start: what the
// cashier sees of backup/BookBackup.

class MainWindow;
struct DailyOutcome;
class QDateTime;
class QSqlDatabase;
class QString;

// 数据备份: a copy of the open books into a file the cashier chooses (by
// default in the folder 备份 beside the books), the gauge moving as it goes.
void BackUpBooksByHand(MainWindow* frame);

// 数据恢复: the chosen backup is checked, the books are first backed up, the
// module windows close, the backup takes the books' place and they open
// again; unit, operator and operation date stay when the unit is still there.
void RestoreBooks(MainWindow* frame);

// The daily backup, run before the program first writes to the books (set
// as TDataModule1::BeforeFirstWrite). A failure is told once and the work goes on.
void BackUpDaily(const QSqlDatabase& db, const QString& bookPath);
// The same as at the moment now (a test's day); what it decided and did.
DailyOutcome BackUpDailyAt(const QSqlDatabase& db, const QString& bookPath, const QDateTime& now);

// The books are open for work (after TDataModule1::Create): from here on
// another program's commit counts as a change for the next daily backup.
void NoteBooksOpened();

// The books are about to close for good: notes for the next daily backup
// whether this run left them as the last backup holds them.
void NoteBooksClosing();
