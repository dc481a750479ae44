#pragma once
// A look at the books before they are opened for work: whether the file is
// there, is a 松果簿 book at all, of a version this program reads, readable
// now (not locked by another program) and whole. Only SQLite opens the file,
// through a connection of its own that is closed again before the answer.

#include <QObject>
#include <QString>
#include <mutex>

class QSqlDatabase;
class QThread;
struct sqlite3;

enum class BookState {
    Ok,
    Missing,          // no file at the path
    NotABook,         // empty, not a database, or another program's database
    Newer,            // made by a newer version of the program
    Locked,           // another program holds it and does not let go
    Damaged,          // SQLite finds it damaged; may still be readable
    LogOnReadOnly,    // a crash left a log (write-ahead or rollback) that a read-only medium keeps from being read
    CannotOpen,       // any other reason, told by the database's own text
};

struct BookCheck {
    BookState state = BookState::Ok;
    int version = 0;   // the book's version, when it could be read
    QString detail;    // the database's own words, when it said something
};

// Rolls back what a write cut short by a kill left in a rollback journal
// beside the books (a read-write connection of its own that reads once), so
// that the read-only look of CheckBook finds them whole. Nothing happens
// without such a journal, or when the books or their folder cannot be written.
void RollBackInterruptedWrite(const QString& path);

// Looks at the books at path. The tables read as the program starts are
// checked page by page; the journal's pages are left to CheckWholeBook.
BookCheck CheckBook(const QString& path);

// What a database text tells of why the books at path could not be opened.
BookCheck CheckFromError(const QString& dbText, const QString& path);

// Every page of the books, read through a read-only connection of its own
// (connection names it). Empty when the books are whole, otherwise SQLite's
// first finding.
QString CheckWholeBook(const QString& path, const QString& connection);

// SQLite's own handle of a connection, for what Qt does not offer; nullptr
// for a connection of another driver.
sqlite3* SqliteHandle(const QSqlDatabase& db);

// Whether this process may write the path (a file or a folder).
bool PathIsWritable(const QString& path);

// True when the books at path, or the folder that holds them, cannot be written.
bool BooksAreReadOnly(const QString& path);

// Whether a database text says the file is damaged.
bool SaysDamaged(const QString& dbText);

// The Chinese reason that follows "连接数据库失败！" for a book that cannot be opened.
QString WhyBookCannotOpen(const BookCheck& check, const QString& path);

// The notice shown when the books turn out damaged: only viewing from now on,
// and how to put a copy in their place.
QString DamagedBooksNotice(const QString& path);

// Checks every page of the books in a thread of its own while the program
// works; damaged() arrives in the thread that started it.
class WholeBookCheck : public QObject {
    Q_OBJECT
public:
    explicit WholeBookCheck(const QString& path, QObject* parent = nullptr);
    ~WholeBookCheck() override;
    void start();
    // Asks a running check to end early; it then finds nothing. The program
    // does not wait for a whole check of a large book as it ends.
    void stop();
    void wait();  // until the check has ended

signals:
    void damaged(const QString& finding);
    void finished();

private:
    QString m_path;
    QString m_finding;
    QThread* m_thread = nullptr;
    std::mutex m_lock;                  // guards the two below
    sqlite3* m_handle = nullptr;  // the check's connection while it reads
    bool m_stopped = false;
};
