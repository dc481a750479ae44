#pragma once
// The on-screen preview of a report: one page at a time at a chosen zoom,
// page navigation, printing, and saving the whole report as a PDF file.
// Pages are drawn when shown, so a report of thousands of pages costs one
// page image. Opened through Preview() in MsgBox.h.

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class Report;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // Lays the report out (a missing column shows here, as a DbError).
    explicit ReportPreview(Report& report, QWidget* parent = nullptr);

    int page() const { return m_page; }
    int pageCount() const;
    void showPage(int page);
    // Percent of the real size, or Report::FitWidth.
    void setZoom(int percent);
    int zoom() const { return m_zoom; }

    // 打印: the print dialog, then the chosen pages on the chosen printer.
    bool printReport();
    // 保存为PDF: asks for a file name and writes every page to it.
    bool saveAsPdf();
    // 导出Excel: the report's lines as an Excel workbook or a CSV file.
    bool exportSheet();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void updateControls();

    Report& m_report;
    int m_page = 1;
    int m_zoom = 100;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
};
