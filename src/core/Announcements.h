#pragma once
// What changed in the work as a whole, announced to whichever windows are
// open. The module that makes a change says so here; the windows that show
// what changed listen. No module has to know which windows there are, and a
// window that is not open hears nothing.

#include "platform/Dataset.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// A month of the books.
struct BookMonth {
    int year = 0;
    int month = 0;
    friend bool operator==(const BookMonth&, const BookMonth&) = default;
};

// What one write of the books wrote: its tables, the unit, the accounts (a
// rename names the old and the new name), the months and the rows (rowids of
// the first table) it wrote, as far as the writer knows them. An empty unit
// is a list the whole program shares (categories, methods, operators) or
// every unit (month closing); empty accounts, months or rows are "all of
// the unit's" or "not known".
struct BooksWritten {
    QStringList tables;
    QString unit;
    QStringList accounts;
    QList<BookMonth> months;
    QList<qint64> rows;

    // Whether the write may have changed rows of `table`.
    bool wrote(const QString& table) const { return tables.contains(table); }
    // Whether it may have changed the unit's rows (a shared or every-unit
    // write touches every unit) and, given an account, that account's.
    bool concerns(const QString& unit, const QString& account = QString()) const;
    // Adds what another write wrote (a write run inside this one).
    void add(const BooksWritten& other);
};
Q_DECLARE_METATYPE(BooksWritten)

class Announcements : public QObject {
    Q_OBJECT
signals:
    // The current unit is another one, or it has a new name (St.UnitName).
    void unitSwitched();
    // Another operator signed in to the same unit (St.Operator).
    void operatorSwitched();
    // The operation date changed (St.OperationDate and its parts).
    void operationDateChanged();
    // A write of the books committed. Every writer says so once, after its
    // commit, through BooksWrite; nothing is said of a write rolled back.
    void booksWritten(const BooksWritten& notice);
};

// The one announcer of the program.
Announcements& Announce();

// One write of the books: its transaction on the books' connection and what
// it wrote. Every writer of rows runs in one, so that what it wrote is told
// at one point, once its transaction has committed. A write that is not
// committed (refused, thrown out of) rolls back and tells nothing. A write
// run inside another is part of it: what it wrote is told in the outer
// one's notice, once that has committed, and not at all when that rolls back.
class BooksWrite {
public:
    explicit BooksWrite(BooksWritten notice);
    ~BooksWrite();
    BooksWrite(const BooksWrite&) = delete;
    BooksWrite& operator=(const BooksWrite&) = delete;

    // What the write wrote, to be completed while it runs (row ids, months).
    BooksWritten& notice() { return m_notice; }
    // Commits, then announces (DbError when the commit is refused: nothing told).
    void commit();

private:
    Transaction m_transaction;
    BooksWritten m_notice;
    BooksWrite* m_outer;
    bool m_open = true;
};
