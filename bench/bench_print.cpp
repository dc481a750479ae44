// Times the journal book and the search on a large book on disk (see
// make_book; run it with 1,000,000 rows and 100,000 entries of 单位01/工行):
//
//   prepare   the book of 单位01/工行 over its whole history, written into
//             日记帐打印 (PrepareJournalBook)
//   floor     a bare insert of the same lines into 日记帐打印 in one
//             transaction, what the preparation cannot go below
//   opening   the opening balance of a book of the account's last day: the
//             months before from their totals, the last month from its rows
//   book      帐本打印 → 确定 to the preview: preparation, the lines read for
//             the report, the headings; then the whole book saved as PDF
//   search    查找 → 确定 with a span that finds about 100,000 rows of the
//             unit, to the first page shown in the preview and to the whole
//             report saved as PDF (保存为PDF)
//
//   bench_print <folder> [--reps N]
//   bench_print <folder> --memory month|prepare|book|search
//   bench_print <folder> --pdf-pages N [--pdf FILE]
//   bench_print <folder> --prepare-only [--reps N]
//
// --pdf-pages saves only the book's first N pages as PDF (to FILE, kept, or
// to a scratch file), three times, and prints the best pages per second: a
// quick look at the PDF's speed and at how a page looks. --prepare-only
// times only the preparation, its floor and the opening balance.
//
// --memory prints the peak memory (VmHWM) of one run: with the journal
// window showing a month (the program at work), after a preparation, after
// the book shown and saved as PDF, after the search shown and saved. Run
// each in a process of its own.

#include "BenchSupport.h"
#include "core/Balances.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalWindow.h"
#include "journal_print/JournalSearchDialog.h"
#include "journal_print/JournalBook.h"
#include "journal_print/JournalBookReport.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"
#include "shell/Startup.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void line(const char* key, const char* what, const QString& figures)
{
    std::printf("%-14s %-44s %s\n", key, what, qPrintable(figures));
    std::fflush(stdout);
}

// The work table's lines as they are, to be written again by the floor.
std::vector<QVariantList> workTable()
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select 月, 日, 凭证编号, 摘要, 备注, 借方, 贷方, 方向, 余额 from 日记帐打印 order by rowid"));
    std::vector<QVariantList> lines;
    while (q.next()) {
        QVariantList l;
        for (int i = 0; i < 9; ++i)
            l << q.value(i);
        lines.push_back(std::move(l));
    }
    return lines;
}

// The floor: emptying the work table and inserting the lines, one prepared
// statement, one transaction.
void bareInsert(const std::vector<QVariantList>& lines)
{
    QSqlDatabase db = QSqlDatabase::database(DataModule1->ADOC);
    Transaction t(DataModule1->ADOC);
    QSqlQuery q(db);
    q.exec(QStringLiteral("delete from 日记帐打印"));
    q.prepare(QStringLiteral("insert into 日记帐打印 (月, 日, 凭证编号, 摘要, 备注, 借方, 贷方, 方向, 余额)"
                             " values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariantList& l : lines) {
        for (int i = 0; i < 9; ++i)
            q.bindValue(i, l[i]);
        if (!q.exec())
            die(QStringLiteral("the bare insert failed: ") + q.lastError().text());
    }
    t.commit();
}

// Presses 确定 in the search and print dialog, opened as the journal window
// opens it, with the span given.
void pressOk(JournalWindow* journal, ListCommand command, const QDate& from, const QDate& to)
{
    SetShowModalHandler([&](QDialog* d) {
        if (auto* f = qobject_cast<JournalSearchDialog*>(d)) {
            f->fromCalendar->setSelectedDate(from);
            f->toCalendar->setSelectedDate(to);
            f->okButton->click();
        }
        return 0;
    });
    journal->buttonClicked(command);
    SetShowModalHandler([](QDialog*) { return 0; });
}

struct PreviewTimes {
    double firstPageMs = -1;  // from 确定 to the preview showing page 1
    double savedMs = -1;      // from 确定 to the whole report saved as PDF
    double saveMs = -1;       // the saving alone
    int pages = 0;
    qint64 pdfBytes = 0;
    int rows = 0;
};

// The real preview, shown; then 保存为PDF to the file.
void previewAndSave(const QString& pdf, const QElapsedTimer& clock, PreviewTimes& t)
{
    SetSaveFileHandler([pdf](const QString&, const QString&) { return pdf; });
    SetPreviewHandler([&](Report& r) {
        ReportPreview preview(r);
        preview.show();
        QCoreApplication::processEvents();
        t.firstPageMs = clock.nsecsElapsed() / 1e6;
        t.pages = preview.pageCount();
        t.rows = r.rowCount();
        QElapsedTimer save;
        save.start();
        if (!preview.saveAsPdf())
            die(QStringLiteral("the preview did not save ") + pdf);
        t.saveMs = save.nsecsElapsed() / 1e6;
        t.savedMs = clock.nsecsElapsed() / 1e6;
        t.pdfBytes = QFileInfo(pdf).size();
        return 0;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: bench_print <folder> [--reps N]\n"
                             "       bench_print <folder> --memory month|prepare|book|search\n");
        return 2;
    }
    const QString folder = args.first();
    int reps = 5;
    QString memory;
    int pdfPages = 0;
    QString pdfFile;
    bool reports = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reps") && i + 1 < args.size())
            reps = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--memory") && i + 1 < args.size())
            memory = args[++i];
        else if (args[i] == QLatin1String("--pdf-pages") && i + 1 < args.size())
            pdfPages = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--pdf") && i + 1 < args.size())
            pdfFile = args[++i];
        else if (args[i] == QLatin1String("--prepare-only"))
            reports = false;
        else
            die(QStringLiteral("unknown argument ") + args[i]);
    }
    const QStringList memoryModes{"month", "prepare", "book", "search"};
    if (!memory.isEmpty() && !memoryModes.contains(memory))
        die(QStringLiteral("--memory takes month, prepare, book or search"));

    InstallFontSubstitutions();
    QString lastMessage;
    BenchStart(folder, {IDOK, &lastMessage, false, true});
    QTemporaryDir scratch;

    const QString unit = QStringLiteral("单位01");
    const QString account = QStringLiteral("工行");
    St.Operator = QStringLiteral("石头人");
    St.UnitName = unit;
    St.StartDate = QDate(2024, 6, 30);
    SetOperationDate(QDate(2024, 6, 15));
    CreateDialogs(nullptr);
    auto* journal = new JournalWindow;
    journal->show();  // the tabs, and the month of the first, 工行
    QCoreApplication::processEvents();
    if (journal->SelectedTab() != account)
        die(QStringLiteral("the book has no 单位01/工行 as its first account"));

    // The book's span: the account's whole history.
    const QVariantList key{unit, account};
    const QDate first = QDate::fromString(
        scalar(QStringLiteral("select min(日期) from 日记帐 where 单位名称 = ? and 科目名称 = ?"), key).toString(), Qt::ISODate);
    const QDate last = QDate::fromString(
        scalar(QStringLiteral("select max(日期) from 日记帐 where 单位名称 = ? and 科目名称 = ?"), key).toString(), Qt::ISODate);
    // The search's span: from the unit's first day to the day of its 100,000th row.
    const QDate searchFrom = QDate::fromString(
        scalar(QStringLiteral("select min(日期) from 日记帐 where 单位名称 = ?"), {unit}).toString(), Qt::ISODate);
    const QDate searchTo = QDate::fromString(
        scalar(QStringLiteral("select 日期 from 日记帐 where 单位名称 = ? order by 日期 limit 1 offset 99999"), {unit})
            .toString(),
        Qt::ISODate);

    if (memory == QLatin1String("month")) {
        line("peak_month", "peak memory, a month shown", QStringLiteral("%1 kB").arg(peakKilobytes()));
        return 0;
    }
    if (memory == QLatin1String("prepare")) {
        const PreparedBook book = PrepareJournalBook(unit, account, first, last);
        line("peak_prepare", "peak memory, a month shown and the book prepared",
             QStringLiteral("%1 kB  (%2 entries, %3 lines)").arg(peakKilobytes()).arg(book.entries).arg(book.lines));
        return 0;
    }

    QElapsedTimer clock;
    if (pdfPages > 0) {
        const QString pdf = pdfFile.isEmpty() ? scratch.filePath(QStringLiteral("pages.pdf")) : pdfFile;
        double best = 0, bestCpu = 0, floorCpu = 0;
        qint64 bytes = 0, floorBytes = 0;
        SetPreviewHandler([&](Report& r) {
            pdfPages = std::min(pdfPages, r.layout());
            for (int i = 0; i < 3; ++i) {
                QPdfWriter writer(pdf);
                clock.start();
                const double cpu = cpuMs();
                if (!r.render(&writer, 1, pdfPages))
                    die(QStringLiteral("cannot write ") + pdf);
                best = std::max(best, pdfPages / (clock.nsecsElapsed() / 1e9));
                bestCpu = std::max(bestCpu, pdfPages / ((cpuMs() - cpu) / 1e3));
            }
            bytes = QFileInfo(pdf).size();
            // The floor: the same pages' texts, each drawn as plain text by
            // QPainter::drawText in the report's font at its place in its
            // band (bands 7 mm apart), without rules or bold.
            struct Placed {
                int page;
                double x, y;
                QString text;
            };
            std::vector<Placed> texts;
            int page = 0;
            double y = 0;
            r.visitPrinted([&](const ReportPrintedBand& band) {
                if (band.page != page) {
                    page = band.page;
                    y = 10;
                }
                for (const ReportPrinted& t : band.texts)
                    if (!t.text.isEmpty())
                        texts.push_back({band.page, 10 + t.left, y + t.top + 3, t.text});
                y += 7;
            }, 1, pdfPages);
            const QString plain = scratch.filePath(QStringLiteral("plain.pdf"));
            for (int i = 0; i < 3; ++i) {
                QPdfWriter writer(plain);
                writer.setPageOrientation(r.orientation());
                const double cpu = cpuMs();
                QPainter painter(&writer);
                QFont font(QStringLiteral("宋体"));
                font.setPointSizeF(11);
                painter.setFont(font);
                const double dots = writer.logicalDpiX() / 25.4;
                int at = 1;
                for (const Placed& t : texts) {
                    if (t.page != at) {
                        writer.newPage();
                        at = t.page;
                    }
                    painter.drawText(QPointF(t.x * dots, t.y * dots), t.text);
                }
                painter.end();
                floorCpu = std::max(floorCpu, pdfPages / ((cpuMs() - cpu) / 1e3));
            }
            floorBytes = QFileInfo(plain).size();
            return 0;
        });
        pressOk(journal, ListCommand::BookPrint, first, last);
        line("book_pages", "the book's first pages saved as PDF (best of 3)",
             QStringLiteral("%1 pages/s, %2 pages per processor second  (%3 pages, %4 kB a page)")
                 .arg(best, 0, 'f', 1).arg(bestCpu, 0, 'f', 1).arg(pdfPages).arg(bytes / 1e3 / pdfPages, 0, 'f', 1));
        line("plain_pages", "floor: their texts as plain text (best of 3)",
             QStringLiteral("%1 pages per processor second  (%2 kB a page); the report takes %3x its time")
                 .arg(floorCpu, 0, 'f', 1).arg(floorBytes / 1e3 / pdfPages, 0, 'f', 1).arg(floorCpu / bestCpu, 0, 'f', 2));
        return 0;
    }
    if (memory == QLatin1String("book") || (memory.isEmpty() && reports)) {
        // 帐本打印 → 确定 → the preview → 保存为PDF.
        PreviewTimes t;
        const QString pdf = scratch.filePath(QStringLiteral("book.pdf"));
        previewAndSave(pdf, clock, t);
        clock.start();
        pressOk(journal, ListCommand::BookPrint, first, last);
        if (t.pages == 0)
            die(QStringLiteral("no book was shown (last message: %1)").arg(lastMessage));
        if (memory == QLatin1String("book")) {
            line("peak_book", "peak memory, the book shown and saved as PDF",
                 QStringLiteral("%1 kB  (%2 pages)").arg(peakKilobytes()).arg(t.pages));
            return 0;
        }
        std::printf("book %s/songguobu.db: %lld rows; %s/%s has %lld entries from %s to %s\n", qPrintable(folder),
                    scalar(QStringLiteral("select count(*) from 日记帐")).toLongLong(), qPrintable(unit),
                    qPrintable(account),
                    scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ? and 科目名称 = ?"), key).toLongLong(),
                    qPrintable(first.toString(Qt::ISODate)), qPrintable(last.toString(Qt::ISODate)));
        line("book_shown", "帐本打印 确定 to the first page shown", QStringLiteral("%1 ms  (%2 lines, %3 pages)")
                 .arg(t.firstPageMs, 0, 'f', 0).arg(t.rows).arg(t.pages));
        line("book_pdf", "the whole book saved as PDF", QStringLiteral("%1 ms  %2 pages/s  %3 MB")
                 .arg(t.saveMs, 0, 'f', 0).arg(t.pages / (t.saveMs / 1000), 0, 'f', 0)
                 .arg(t.pdfBytes / 1e6, 0, 'f', 1));
    }

    if (memory == QLatin1String("search") || (memory.isEmpty() && reports)) {
        PreviewTimes t;
        const QString pdf = scratch.filePath(QStringLiteral("search.pdf"));
        previewAndSave(pdf, clock, t);
        clock.start();
        pressOk(journal, ListCommand::Search, searchFrom, searchTo);
        if (t.pages == 0)
            die(QStringLiteral("the search showed nothing (last message: %1)").arg(lastMessage));
        if (memory == QLatin1String("search")) {
            line("peak_search", "peak memory, the search shown and saved as PDF",
                 QStringLiteral("%1 kB  (%2 rows, %3 pages)").arg(peakKilobytes()).arg(t.rows).arg(t.pages));
            return 0;
        }
        line("search_shown", "查找 确定 to the first page shown",
             QStringLiteral("%1 ms  (%2 rows of %3 to %4, %5 pages)").arg(t.firstPageMs, 0, 'f', 0).arg(t.rows)
                 .arg(searchFrom.toString(Qt::ISODate), searchTo.toString(Qt::ISODate)).arg(t.pages));
        line("search_pdf", "查找 确定 to the whole report saved as PDF",
             QStringLiteral("%1 ms  (saving %2 ms, %3 pages/s, %4 MB)").arg(t.savedMs, 0, 'f', 0)
                 .arg(t.saveMs, 0, 'f', 0).arg(t.pages / (t.saveMs / 1000), 0, 'f', 0).arg(t.pdfBytes / 1e6, 0, 'f', 1));
    }

    // The preparation against its floor, in turns, so that both meet the
    // same state of the machine; the first round is not counted.
    std::vector<double> prepare, floor;
    int lines = 0, entries = 0;
    for (int i = 0; i <= reps; ++i) {
        clock.start();
        const PreparedBook book = PrepareJournalBook(unit, account, first, last);
        const double p = clock.nsecsElapsed() / 1e6;
        lines = book.lines;
        entries = book.entries;
        const std::vector<QVariantList> written = workTable();
        if (int(written.size()) != lines)
            die(QStringLiteral("the work table holds %1 lines, not %2").arg(written.size()).arg(lines));
        clock.start();
        bareInsert(written);
        const double f = clock.nsecsElapsed() / 1e6;
        if (i > 0) {
            prepare.push_back(p);
            floor.push_back(f);
        }
    }
    const double mp = median(prepare), mf = median(floor);
    line("prepare", "preparation of the book (median)",
         QStringLiteral("%1 ms  (%2 entries, %3 lines, n %4, min %5, max %6)").arg(mp, 0, 'f', 0).arg(entries).arg(lines)
             .arg(prepare.size()).arg(*std::min_element(prepare.begin(), prepare.end()), 0, 'f', 0)
             .arg(*std::max_element(prepare.begin(), prepare.end()), 0, 'f', 0));
    line("floor", "bare insert of the same lines (median)",
         QStringLiteral("%1 ms  (min %2, max %3)").arg(mf, 0, 'f', 0)
             .arg(*std::min_element(floor.begin(), floor.end()), 0, 'f', 0)
             .arg(*std::max_element(floor.begin(), floor.end()), 0, 'f', 0));
    line("ratio", "preparation / floor (target 1.3)", QStringLiteral("%1").arg(mp / mf, 0, 'f', 2));

    // A book of the last day alone: its opening balance counts every entry before it.
    std::vector<double> opening;
    for (int i = 0; i <= reps; ++i) {
        clock.start();
        BalanceBeforeDayCents(unit, account, last);
        if (i > 0)
            opening.push_back(clock.nsecsElapsed() / 1e6);
    }
    line("opening", "opening balance of a book of the last day (median)",
         QStringLiteral("%1 ms  (%2 entries before %3)").arg(median(opening), 0, 'f', 0)
             .arg(scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ? and 科目名称 = ? and 日期 < ?"),
                         {unit, account, last.toString(Qt::ISODate)}).toLongLong())
             .arg(last.toString(Qt::ISODate)));
    delete journal;
    return 0;
}
