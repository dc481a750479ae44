#pragma once
// Small pieces the benchmark programs share: their common opening, ending
// with a reason, the peak memory of the process, one value read from the
// books, processor time, and what one run of an action cost, pages included.

#include "core/DataModule.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <functional>
#include <vector>

// Ends the benchmark with the reason, under the program's own name.
[[noreturn]] inline void die(const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(why));
    std::exit(1);
}

// How a benchmark's message boxes are answered, with no one at the screen.
struct BenchBoxes {
    int answer = IDYES;              // every box's answer: 是 to questions; OK boxes ignore it
    QString* lastMessage = nullptr;  // where the last text shown is kept
    bool printed = false;            // each text printed on stderr
    bool noModal = false;            // modal dialogs are not shown (ShowModal answers 0)
};

// The opening every benchmark on a book shares: the program pointed at the
// book's folder, message boxes answered, beeps silent, and the books opened;
// the end when they do not open.
inline void BenchStart(const QString& folder, const BenchBoxes& boxes = {})
{
    SetProgramFolder(folder);
    SetMessageBoxHandler([boxes](const QString& text, const QString&, int) {
        if (boxes.lastMessage)
            *boxes.lastMessage = text;
        if (boxes.printed)
            std::fprintf(stderr, "%s\n", qPrintable(text));
        return boxes.answer;
    });
    SetBeepHandler([] {});
    if (boxes.noModal)
        SetShowModalHandler([](QDialog*) { return 0; });
    if (!TDataModule1::Create())
        die(QStringLiteral("cannot open the book in ") + folder);
}

// The peak resident memory of this process (VmHWM), in kB; -1 when unknown.
inline long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One value of a statement on the data module's connection, or the end.
inline QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        die(QStringLiteral("cannot read: ") + sql + QStringLiteral(": ") + q.lastError().text());
    return q.value(0);
}

// What one run of an action cost: wall and processor time, and the
// database pages it touched (found in SQLite's cache or read from the file)
// and wrote, as SQLite counts them for the connection.
struct Sample {
    double ms = 0;
    double cpuMs = 0;
    int pagesHit = 0;
    int pagesRead = 0;
    int pagesWritten = 0;
};

// SQLite's per-connection counters, reached through the driver's handle; the
// library is the one Qt's driver has loaded, so no header is needed.
class PageCounter {
public:
    PageCounter()
    {
        const QVariant h = QSqlDatabase::database(DataModule1->ADOC).driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<void* const*>(h.constData());
        // The driver plugin loaded the library privately: ask for it by name.
        void* lib = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        m_status = reinterpret_cast<Status>(dlsym(lib ? lib : RTLD_DEFAULT, "sqlite3_db_status"));
    }
    bool available() const { return m_db && m_status; }
    // The count since the last call; op 7 pages found in the cache, 8 read, 9 written.
    int take(int op) const
    {
        int current = 0, highest = 0;
        if (available())
            m_status(m_db, op, &current, &highest, 1);
        return current;
    }

private:
    using Status = int (*)(void*, int, int*, int*, int);
    void* m_db = nullptr;
    Status m_status = nullptr;
};

inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the action once and tells what it cost.
inline Sample measure(const PageCounter& pages, const std::function<void()>& action)
{
    for (int op : {7, 8, 9})
        pages.take(op);
    const double cpu = cpuMs();
    QElapsedTimer clock;
    clock.start();
    action();
    Sample s;
    s.ms = clock.nsecsElapsed() / 1e6;
    s.cpuMs = cpuMs() - cpu;
    s.pagesHit = pages.take(7);
    s.pagesRead = pages.take(8);
    s.pagesWritten = pages.take(9);
    return s;
}

template <typename F>
double medianOf(const std::vector<Sample>& runs, F field)
{
    std::vector<double> v;
    for (const Sample& r : runs)
        v.push_back(field(r));
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
