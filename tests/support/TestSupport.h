#pragma once
// What every test needs: fresh books in a folder of their own, the data
// module on them, and a stand-in for the person at the message boxes.

#include "core/ListWindow.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>

class TDataModule1;

struct ShownMessage {
    QString text;
    QString title;
    int flags;
};

// Records every message box and beep and answers them from a queue (IDOK or,
// for questions, the next queued answer; IDYES when the queue is empty).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    QList<ShownMessage> messages;
    int beeps = 0;
    QList<int> answers;
    QStringList texts() const;
    void clear() { messages.clear(); beeps = 0; }
};

// What screen readers are told of a widget.
struct Spoken {
    QString name;
    QString value;
    QString description;
};
Spoken SpokenOf(QObject* widget);

// The folder of the private test server's socket (SGB_TEST_SERVER), or empty
// when the tests run on SQLite books.
QString TestServer();
// This test program's database on that server.
QString TestServerDatabase();
// Empties this program's database on the test server (made at the first call).
void ResetTestServerBooks();
// Points the settings in folder at this program's server books.
void WriteServerSettings(const QString& folder);

// A folder with a new songguobu.db made from the schema, set as the program's
// folder. With SGB_TEST_SERVER set, its settings point at empty server books
// instead, which the data module creates as it opens them.
class TestBooks {
public:
    TestBooks();
    ~TestBooks();
    QString folder() const { return m_dir.path() + '/'; }
    QString dbPath() const { return folder() + "songguobu.db"; }
    // Opens the data module on the books; fails the test when it cannot.
    TDataModule1* openDataModule();
    // Runs one statement with bound values on the data module's connection.
    void exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Every row the query selects, its columns joined by ',' and the rows by
    // separator; a null column is empty. The same text on either engine.
    QString joined(const QString& sql, const QVariantList& values = {}, const QString& separator = QStringLiteral(","));
    // A fault: every `event` (insert, update, delete) of table for which
    // condition holds (in terms of new.) fails with message, on either engine.
    void breakWrites(const QString& name, const QString& table, const QString& event, const QString& message,
                     const QString& condition = QStringLiteral("true"));
    void mendWrites(const QString& name, const QString& table);
    // Adds a unit to 单位设置 and reads the data module's list of units again.
    void addUnit(const QString& name);

private:
    QTemporaryDir m_dir;
};

// Makes a file or folder read-only for this process while it lives, for real:
// the administrator (as on CI) ignores permission bits, so there the file
// system's immutable flag is set instead. ok() is false, with the reason in
// why(), where the machine cannot make it read-only.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }

private:
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
    int m_mode = -1;  // permission bits to put back after a chmod
    QString m_why;
};

// The window of class T that the program has open: an editor lives with the
// list that opened it, a list while it is open. Of several, one whose list
// is not closing (a closed list goes once control is back in the event loop).
template <class T>
T* The()
{
    T* found = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        T* t = qobject_cast<T*>(w);
        if (!t)
            continue;
        bool closing = false;
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* list = qobject_cast<ListWindow*>(p))
                closing = closing || list->isClosing();
        if (!closing || !found)
            found = t;
        if (!closing)
            break;
    }
    return found;
}

// The object of class T that an open window of the program holds (a report
// of a dialog).
template <class T>
T* TheObject()
{
    for (QWidget* w : QApplication::allWidgets())
        if (T* t = w->findChild<T*>(QString(), Qt::FindDirectChildrenOnly))
            return t;
    return nullptr;
}


// For a test of what only a book file does (its upgrade, its journal mode,
// SQLite's own interface): skipped when the tests run on server books.
#define SKIP_ON_SERVER()                                                 \
    do {                                                                 \
        if (!TestServer().isEmpty())                                     \
            QSKIP("what only a book file does: not on server books");    \
    } while (false)
