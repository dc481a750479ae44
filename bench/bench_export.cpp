// Times 导出Excel of the journal book on a large book on disk (see make_book;
// run it with 1,000,000 rows and 100,000 entries of 单位01/工行): 帐本打印 →
// 确定 over the account's whole history, then, from the preview, the whole
// book written as an Excel workbook, as a CSV file, or as a PDF (保存为PDF),
// one format a process, with the peak memory (VmHWM) of the process:
//
//   bench_export <folder> --format xlsx|csv|pdf|none [--to FILE]
//
// --to keeps the file written (otherwise written to a scratch folder).
//
// none shows the book and writes nothing: the peak memory of the program
// with the book shown, which the exports are to stay near.

#include "BenchSupport.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "export/SheetFile.h"
#include "journal/JournalWindow.h"
#include "journal_print/JournalSearchDialog.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"
#include "platform/ReportSheet.h"
#include "shell/Startup.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if ((args.size() != 3 && !(args.size() == 5 && args[3] == QLatin1String("--to")))
        || args[1] != QLatin1String("--format") || !QStringList{"xlsx", "csv", "pdf", "none"}.contains(args[2])) {
        std::fprintf(stderr, "usage: bench_export <folder> --format xlsx|csv|pdf|none [--to FILE]\n");
        return 2;
    }
    const QString folder = args[0];
    const QString format = args[2];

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
    journal->show();
    QCoreApplication::processEvents();
    if (journal->SelectedTab() != account)
        die(QStringLiteral("the book has no 单位01/工行 as its first account"));
    const QVariantList key{unit, account};
    const QDate first = QDate::fromString(
        scalar(QStringLiteral("select min(日期) from 日记帐 where 单位名称 = ? and 科目名称 = ?"), key).toString(), Qt::ISODate);
    const QDate last = QDate::fromString(
        scalar(QStringLiteral("select max(日期) from 日记帐 where 单位名称 = ? and 科目名称 = ?"), key).toString(), Qt::ISODate);

    const QString file = args.size() == 5 ? args[4] : scratch.filePath(QStringLiteral("book.") + format);
    SetSaveFileHandler([file](const QString&, const QString&) { return file; });
    double ms = -1;
    int pages = 0, lines = 0;
    long shownKb = 0;
    SetPreviewHandler([&](Report& r) {
        ReportPreview preview(r);
        preview.show();
        QCoreApplication::processEvents();
        pages = preview.pageCount();
        lines = r.rowCount();
        shownKb = peakKilobytes();
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        if (format == QLatin1String("pdf"))
            ok = preview.saveAsPdf();
        else if (format != QLatin1String("none"))
            ok = preview.exportSheet();
        ms = clock.nsecsElapsed() / 1e6;
        if (!ok)
            die(QStringLiteral("the export failed: ") + lastMessage);
        return 0;
    });
    SetShowModalHandler([&](QDialog* d) {
        if (auto* f = qobject_cast<JournalSearchDialog*>(d)) {
            f->fromCalendar->setSelectedDate(first);
            f->toCalendar->setSelectedDate(last);
            f->okButton->click();
        }
        return 0;
    });
    journal->buttonClicked(ListCommand::BookPrint);
    if (pages == 0)
        die(QStringLiteral("no book was shown (last message: %1)").arg(lastMessage));
    std::printf("%-5s %8.0f ms  %7.1f MB  %5d pages  %6d lines  peak %ld kB (%ld kB with the book shown)\n",
                qPrintable(format), ms, QFileInfo(file).size() / 1e6, pages, lines, peakKilobytes(), shownKb);
    return 0;
}
