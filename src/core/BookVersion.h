#pragma once
// The version of a book's tables (SQLite's user_version). A book made by an
// older version of the program is brought up to date when it is opened.

#include <QString>

class QSqlDatabase;

// The version this program reads and writes.
constexpr int kBookVersion = 8;

int BookVersion(QSqlDatabase& db);

// Brings a book of an older version up to kBookVersion. The file is first
// copied aside (songguobu.db.v<old>.bak beside it, or .bak2, ... beside an
// earlier whole copy), under a temporary name until the copy is whole; then
// every missing upgrade runs in one transaction. False, with
// the reason, when anything fails: the book is then exactly as it was.
bool UpgradeBook(QSqlDatabase& db, const QString& path, QString* error);
