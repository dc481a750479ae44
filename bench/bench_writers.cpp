// Several cashiers writing one account at once: N processes, each saving
// entries in 单位01/工行, June 2024 (as 新增 does, through AddJournalEntry:
// the account's lock, the next number, the balance checks, the row), and
// taking each back again with 删除 and its renumbering (DeleteJournalEntry),
// on the books that the folder's songguobu.ini names (a book file, or the
// server books of Driver=QPSQL; see make_book and SongGuoBu --copy-book).
//
//   bench_writers <folder> <writers> [saves per writer, default 200]
//
// Prints each writer's median save and delete, and the writes per second of
// all writers together.

#include "BenchSupport.h"
#include "core/DataModule.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int writer(const QString& folder, int id, int saves)
{
    SetProgramFolder(folder);
    if (!TDataModule1::Create())
        die(QStringLiteral("cannot open the books of ") + folder);
    const QString unit = QStringLiteral("单位01"), account = QStringLiteral("工行");
    std::vector<double> saveMs, deleteMs;
    int refused = 0;
    QElapsedTimer t;
    for (int i = 0; i < saves; ++i) {
        JournalRow row;
        row.unit = unit;
        row.account = account;
        row.year = 2024;
        row.month = 6;
        row.day = 15;
        row.date = QDate(2024, 6, 15);
        row.summary = QStringLiteral("出纳%1").arg(id);
        row.debitCents = (10 + i % 7) * 100;
        row.operatorName = QStringLiteral("石头人");
        try {
            t.start();
            const AddedEntry added = AddJournalEntry(row, std::nullopt);
            saveMs.push_back(t.nsecsElapsed() / 1e6);
            t.start();
            DeleteJournalEntry(unit, account, 2024, 6, added.rowid);
            deleteMs.push_back(t.nsecsElapsed() / 1e6);
        } catch (const DbError& e) {
            ++refused;
            std::fprintf(stderr, "writer %d: %s\n", id, qPrintable(e.text()));
        }
    }
    std::printf("writer %d: save median %.3f ms, delete + renumber median %.3f ms, refused %d, written %zu\n", id,
                median(saveMs), median(deleteMs), refused, saveMs.size() + deleteMs.size());
    delete DataModule1;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QLatin1String("--writer"))
        return writer(args[1], args[2].toInt(), args.value(3).toInt());
    if (args.size() < 2)
        die(QStringLiteral("usage: bench_writers <folder> <writers> [saves per writer]"));
    const QString folder = args[0].endsWith('/') ? args[0] : args[0] + '/';
    const int writers = args[1].toInt();
    const int saves = args.size() > 2 ? args[2].toInt() : 200;
    QElapsedTimer wall;
    wall.start();
    std::vector<QProcess*> running;
    for (int w = 1; w <= writers; ++w) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--writer"), folder, QString::number(w), QString::number(saves)});
        running.push_back(p);
    }
    qint64 written = 0;
    for (QProcess* p : running) {
        p->waitForFinished(-1);
        const QByteArray out = p->readAllStandardOutput();
        std::fputs(out.constData(), stdout);
        written += out.mid(out.lastIndexOf("written ") + 8).trimmed().toLongLong();
        delete p;
    }
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::printf("%d writer(s) x %d saves and deletes: %.2f s, %lld written, %.0f writes/s together\n", writers, saves,
                seconds, written, written / seconds);
    return 0;
}
