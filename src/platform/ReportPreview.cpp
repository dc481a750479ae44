#include "ReportPreview.h"

#include "FileDialogs.h"
#include "Guard.h"
#include "MsgBox.h"
#include "Report.h"
#include "ReportSheet.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
const char* const kCaption = "打印预览";
constexpr int kPaperGap = 16;  // grey space around the page, in pixels
}  // namespace

ReportPreview::ReportPreview(Report& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_zoom(report.previewZoom())
{
    setObjectName(QStringLiteral("ReportPreview"));
    const QString caption = QString::fromUtf8(kCaption);
    setWindowTitle(report.name().isEmpty() ? caption : caption + QStringLiteral(" - ") + report.name());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_report.layout();

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_first = bar->addAction(QStringLiteral("首页"));
    m_prior = bar->addAction(QStringLiteral("上一页"));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setPrefix(QStringLiteral("第 "));
    m_pageBox->setSuffix(QStringLiteral(" 页"));
    m_pageBox->setAccessibleName(QStringLiteral("页码"));
    bar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(bar);
    bar->addWidget(m_pageTotal);
    m_next = bar->addAction(QStringLiteral("下一页"));
    m_last = bar->addAction(QStringLiteral("末页"));
    bar->addSeparator();

    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setAccessibleName(QStringLiteral("显示比例"));
    for (int percent : {50, 75, 80, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    m_zoomBox->addItem(QStringLiteral("适合宽度"), int(Report::FitWidth));
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    QAction* print = bar->addAction(QStringLiteral("打印"));
    QAction* save = bar->addAction(QStringLiteral("保存为PDF"));
    // The same lines as a spreadsheet, where the program has the export.
    if (CanExportSheets()) {
        QAction* sheet = bar->addAction(QStringLiteral("导出Excel"));
        sheet->setObjectName(QStringLiteral("exportSheet"));
        connect(sheet, &QAction::triggered, this, Guard([this] { exportSheet(); }));
    }
    bar->addSeparator();
    QAction* close = bar->addAction(QStringLiteral("关闭"));

    m_first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_prior->setShortcut(QKeySequence(Qt::Key_PageUp));
    m_next->setShortcut(QKeySequence(Qt::Key_PageDown));
    m_last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    print->setShortcut(QKeySequence::Print);

    m_view = new QLabel;
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setAccessibleName(QStringLiteral("报表页面"));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QAction::triggered, this, [this] { showPage(1); });
    connect(m_prior, &QAction::triggered, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QAction::triggered, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QAction::triggered, this, [this] { showPage(pageCount()); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { setZoom(m_zoomBox->itemData(index).toInt()); });
    connect(print, &QAction::triggered, this, Guard([this] { printReport(); }));
    connect(save, &QAction::triggered, this, Guard([this] { saveAsPdf(); }));
    connect(close, &QAction::triggered, this, &QDialog::accept);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        resize(room.width() * 4 / 5, room.height() * 9 / 10);
        const QRect whole = screen->geometry();
        move((whole.width() - width()) / 2, (whole.height() - height()) / 2);
    }
    setZoom(m_zoom);
    showPage(1);
}

int ReportPreview::pageCount() const
{
    return m_report.pageCount();
}

void ReportPreview::showPage(int page)
{
    page = std::clamp(page, 1, std::max(1, pageCount()));
    const bool moved = page != m_page || m_view->pixmap().isNull();
    m_page = page;
    updateControls();
    if (moved) {
        redraw();
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

void ReportPreview::setZoom(int percent)
{
    m_zoom = percent < 0 ? 100 : percent;
    int index = m_zoomBox->findData(m_zoom);
    if (index < 0) {
        m_zoomBox->addItem(QStringLiteral("%1%").arg(m_zoom), m_zoom);
        index = m_zoomBox->count() - 1;
    }
    m_zoomBox->setCurrentIndex(index);
    redraw();
}

void ReportPreview::updateControls()
{
    const QSignalBlocker quiet(m_pageBox);
    m_pageBox->setRange(1, std::max(1, pageCount()));
    m_pageBox->setValue(m_page);
    m_pageTotal->setText(QStringLiteral(" 共 %1 页 ").arg(pageCount()));
    m_first->setEnabled(m_page > 1);
    m_prior->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < pageCount());
    m_last->setEnabled(m_page < pageCount());
}

void ReportPreview::redraw()
{
    if (!m_view)
        return;
    const QSizeF paper = m_report.paperSize();
    double dpi = logicalDpiX() * m_zoom / 100.0;
    if (m_zoom == Report::FitWidth) {
        const int room = m_scroll->viewport()->width() - 2 * kPaperGap;
        dpi = std::max(10, room) / (paper.width() / 25.4);
    }
    // The painter draws at the image's whole-number resolution; size the image by it.
    const int wholeDpi = std::max(10, int(std::lround(dpi)));
    QImage image(int(std::lround(paper.width() / 25.4 * wholeDpi)),
                 int(std::lround(paper.height() / 25.4 * wholeDpi)), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(wholeDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(wholeDpi / 0.0254)));
    image.fill(Qt::white);
    Guarded([&] {
        QPainter painter(&image);
        m_report.paintPage(painter, m_page);
    });
    m_view->setPixmap(QPixmap::fromImage(image));
}

bool ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    // The print dialog proposes "<document name>.pdf" when printing to a file.
    printer.setDocName(FileNameFrom(m_report.name(), QStringLiteral("报表")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(m_report.orientation());
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (ShowModal(&dialog) != QDialog::Accepted)
        return false;
    if (!m_report.render(&printer)) {
        MessageBox(QStringLiteral("不能打印到所选的打印机。"), QString::fromUtf8(kCaption), MB_ICONERROR);
        return false;
    }
    return true;
}

bool ReportPreview::saveAsPdf()
{
    const QString proposed = FileNameFrom(m_report.name(), QStringLiteral("报表")) + QStringLiteral(".pdf");
    QString file = SaveFileName(this, proposed, QStringLiteral("PDF 文件 (*.pdf)"));
    if (file.isEmpty())
        return false;
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    if (!m_report.writePdf(file)) {
        MessageBox(QStringLiteral("不能写入文件“%1”。").arg(file), QString::fromUtf8(kCaption), MB_ICONERROR);
        return false;
    }
    return true;
}

bool ReportPreview::exportSheet()
{
    ReportSheet sheet(m_report);
    return ExportSheet(sheet, this);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_zoom == Report::FitWidth)
        redraw();
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_scroll->setFocus();  // so that Page Up / Page Down turn the pages at once
    if (m_zoom == Report::FitWidth)
        redraw();
}
