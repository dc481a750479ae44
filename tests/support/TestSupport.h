#pragma once
// What every test needs: fresh books in a folder of their own, the data
// module on them, and a stand-in for the person at the message boxes.

#include <QDir>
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

// A folder with a new songguobu.db made from the schema, set as the program's folder.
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
