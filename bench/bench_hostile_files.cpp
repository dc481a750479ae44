// Memory and time of reading statement files shaped as hostile ones are,
// against their size: each file is made here and read by ReadStatementFile
// in a process of its own (this program again, with --read), which reports
// its peak resident memory (VmHWM) and that of the .xls reader it started.
//
//   bench_hostile_files [--only kind,...]
//
// Kinds (each at a few sizes):
//   csv-lines          an ordinary statement of N lines (the yardstick)
//   csv-quotes         one field of N quote characters after a letter
//   csv-empty-lines    N empty lines
//   xlsx-column-ALL    N rows, each one cell at column ALL (the 1,000th)
//   xlsx-column-IV     N rows, each one cell at column IV (the 256th)
//   xlsx-shared-empty  N empty shared texts, deflated (a "zip bomb")
//   xlsx-shared-stored N empty shared texts, stored unpacked
//   xlsx-reference     one cell whose reference has N letters
//   xls-dimensions     the tests' abc.xls with a DIMENSIONS record claiming
//                      65,536 rows of 256 columns (5.6 kB)
#include "BenchSupport.h"
#include "bank_statements/StatementFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <zlib.h>

namespace {

QByteArray repeated(const QByteArray& piece, qint64 times)
{
    QByteArray bytes;
    bytes.reserve(piece.size() * times);
    for (qint64 i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

void le(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// A ZIP archive of the members, deflated or stored.
QByteArray zip(const QList<QPair<QByteArray, QByteArray>>& members, bool deflated)
{
    QByteArray archive, directory;
    for (const auto& [name, data] : members) {
        QByteArray packed = data;
        if (deflated) {
            packed = QByteArray(qsizetype(compressBound(uLong(data.size()))) + 16, '\0');
            z_stream z{};
            deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
            z.avail_in = uInt(data.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = uInt(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(qsizetype(z.total_out));
            deflateEnd(&z);
        }
        const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(archive.size());
        auto common = [&](QByteArray& b) {
            le(b, 20, 2), le(b, 0, 2), le(b, deflated ? 8 : 0, 2), le(b, 0, 4);
            le(b, crc, 4), le(b, quint32(packed.size()), 4), le(b, quint32(data.size()), 4);
            le(b, quint32(name.size()), 2), le(b, 0, 2);
        };
        le(archive, 0x04034b50, 4);
        common(archive);
        archive += name + packed;
        le(directory, 0x02014b50, 4);
        le(directory, 20, 2);
        common(directory);
        le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4), le(directory, offset, 4);
        directory += name;
    }
    const quint32 at = quint32(archive.size());
    archive += directory;
    le(archive, 0x06054b50, 4), le(archive, 0, 2), le(archive, 0, 2);
    le(archive, quint32(members.size()), 2), le(archive, quint32(members.size()), 2);
    le(archive, quint32(directory.size()), 4), le(archive, at, 4), le(archive, 0, 2);
    return archive;
}

QByteArray xlsx(const QByteArray& rows, const QByteArray& sharedTexts = "<si><t>x</t></si>", bool deflated = true)
{
    return zip({{"xl/worksheets/sheet1.xml",
                 "<?xml version=\"1.0\"?><worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
                {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst>" + sharedTexts + "</sst>"}},
               deflated);
}

QByteArray file(const QString& kind, qint64 n)
{
    if (kind == QLatin1String("csv-lines")) {
        QByteArray b = "交易日期,摘要,支出金额,收入金额,余额,对方户名,对方帐号,流水号\n";
        for (qint64 i = 0; i < n; ++i)
            b += QStringLiteral("2023-%1-%2,货款,,%3.50,%4.50,青石公司,6222000011%5,S%6\n")
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(100 + i % 900)
                     .arg(100000 + i)
                     .arg(i % 10)
                     .arg(i)
                     .toUtf8();
        return b;
    }
    if (kind == QLatin1String("csv-quotes"))
        return "交易日期,摘要\n2024-01-02,a" + QByteArray(n, '"') + "\n";
    if (kind == QLatin1String("csv-empty-lines"))
        return QByteArray(n, '\n');
    if (kind == QLatin1String("xlsx-column-ALL"))
        return xlsx(repeated("<row><c r=\"ALL1\"><v>1</v></c></row>", n));
    if (kind == QLatin1String("xlsx-column-IV"))
        return xlsx(repeated("<row><c r=\"IV1\"><v>1</v></c></row>", n));
    if (kind == QLatin1String("xlsx-shared-empty"))
        return xlsx("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>", repeated("<si/>", n));
    if (kind == QLatin1String("xlsx-shared-stored"))
        return xlsx("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>", repeated("<si/>", n), false);
    if (kind == QLatin1String("xlsx-reference"))
        return xlsx("<row><c r=\"" + QByteArray(n, 'Z') + "1\"><v>1</v></c></row>");
    if (kind == QLatin1String("xls-dimensions")) {
        QFile f(QStringLiteral(SGB_SOURCE_DIR "/tests/bank_statements/fixtures/abc.xls"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
        const char claim[] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (at >= 0)
            bytes.replace(at + 4, sizeof claim, claim, sizeof claim);
        return bytes;
    }
    return {};
}

struct Case {
    const char* kind;
    QList<qint64> sizes;
    const char* suffix;
};

int readOne(const QString& path, const QString& reader)
{
    SetXlsReader(reader);
    QElapsedTimer clock;
    clock.start();
    const StatementTable table = ReadStatementFile(path);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    qint64 cells = 0;
    for (const StatementRow& row : table.rows)
        cells += row.heldCells();
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const QString result = table.error.isEmpty() ? QStringLiteral("%1 rows, %2 cells").arg(table.rows.size()).arg(cells)
                                                 : QStringLiteral("refused: ") + table.error.left(40);
    std::printf("%.1f\t%ld\t%ld\t%s\n", ms, peakKilobytes(), children.ru_maxrss, qPrintable(result));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString reader = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/XlsCellReader");
    if (args.size() == 2 && args[0] == QLatin1String("--read"))
        return readOne(args[1], reader);
    QStringList only;
    if (args.size() == 2 && args[0] == QLatin1String("--only"))
        only = args[1].split(QLatin1Char(','));
    else if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_hostile_files [--only kind,...]\n");
        return 1;
    }
    const QList<Case> cases = {
        {"csv-lines", {20000, 100000}, "csv"},
        {"csv-quotes", {50000, 200000, 2000000}, "csv"},
        {"csv-empty-lines", {400000, 6 * 1024 * 1024}, "csv"},
        {"xlsx-column-ALL", {20000}, "xlsx"},
        {"xlsx-column-IV", {20000, 200000}, "xlsx"},
        {"xlsx-shared-empty", {1000000, 10000000}, "xlsx"},
        {"xlsx-shared-stored", {500000, 3000000}, "xlsx"},
        {"xlsx-reference", {1000, 1000000}, "xlsx"},
        {"xls-dimensions", {1}, "xls"},
    };
    QTemporaryDir dir;
    std::printf("%-20s %10s %12s %10s %10s %10s  %s\n", "kind", "N", "file bytes", "ms", "peak MB", "reader MB",
                "result");
    for (const Case& c : cases) {
        if (!only.isEmpty() && !only.contains(QLatin1String(c.kind)))
            continue;
        for (const qint64 n : c.sizes) {
            const QString path = dir.filePath(QStringLiteral("%1-%2.%3").arg(QLatin1String(c.kind)).arg(n).arg(QLatin1String(c.suffix)));
            const QByteArray bytes = file(QLatin1String(c.kind), n);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return 1;
            f.close();
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
            if (!child.waitForFinished(120000)) {
                child.kill();
                child.waitForFinished();
                std::printf("%-20s %10lld %12lld  still reading after 120 s, ended\n", c.kind, n, qint64(bytes.size()));
                continue;
            }
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\t');
            if (fields.size() < 4) {
                std::printf("%-20s %10lld %12lld  the reading process ended without a result (exit %d)\n", c.kind,
                            n, qint64(bytes.size()), child.exitCode());
                continue;
            }
            std::printf("%-20s %10lld %12lld %10.1f %10.1f %10.1f  %s\n", c.kind, n, qint64(bytes.size()),
                        fields[0].toDouble(), fields[1].toDouble() / 1024, fields[2].toDouble() / 1024,
                        fields[3].constData());
            std::fflush(stdout);
            QFile::remove(path);
        }
    }
    return 0;
}
