#pragma once
// SongGuoBu --copy-book FROM TO: the books copied whole from a book file to a
// server and back. FROM and TO are each a book file's path or a server's
// address, postgresql://user@host:port/database (the password, when the
// server asks one, from the file named by Database/PasswordFile in
// songguobu.ini, or from ~/.pgpass; never in the address).
// The copy keeps every row with its key, so that what refers to a row (a
// cheque's posted entry, a statement line's matched entry) still does; the
// month totals are counted again from the copied entries. Books on a server
// are read in one snapshot (repeatable read), so that what others write
// meanwhile is in neither the copy nor its comparison. It is written in one
// transaction and kept only when every table's row count and every amount
// column's total in whole cents agree with the books copied; a new book file
// is written under FILE.copy.tmp and takes its name only then.

#include <QString>
#include <QStringList>

struct BookCopyResult {
    bool ok = false;
    QStringList lines;  // what was copied and compared, one line per table; or why not
};

// TO must not hold books yet: a file that does not exist, or an empty server
// database (or one whose books hold no rows).
BookCopyResult CopyBook(const QString& from, const QString& to);

// Runs the command line `--copy-book FROM TO`; the exit code.
int CopyBookCommand(const QStringList& arguments);
