#pragma once
// File dialogs that never open the files they list.
//
// Qt's own file dialog asks the MIME database what each listed file is, and
// the MIME database opens a file whose name does not tell (songguobu.db, its
// -wal and -shm) to read its first bytes. On Linux a process's record locks
// belong to the process, not to a descriptor: closing that descriptor drops
// every lock SQLite holds on the books. Another program that opens and closes
// the books then takes itself for their last user, folds the write-ahead log
// back and deletes it, and whatever the program saves afterwards goes into a
// deleted file. These dialogs name files by their suffix only.

class QApplication;
class QFileDialog;

class QString;

// A file name proposed from a name of the books (an account, a report): the
// name's own characters without path separators, the characters no file name
// on Windows may hold, control characters, and dots and spaces at either end,
// so that the name proposes a file in the folder shown and never a path
// elsewhere. fallback when nothing is left.
QString FileNameFrom(const QString& name, const QString& fallback);

// Makes a file dialog of the program's safe: Qt's widget dialog (a native one
// may read files itself) with icons and types taken from names only.
void MakeContentBlind(QFileDialog& dialog);

// Makes every file dialog the application shows content-blind, Qt's own ones
// too (the print dialog's "print to file" browser), before it lists a folder.
void GuardFileDialogs(QApplication& app);
