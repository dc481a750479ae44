#pragma once
// The journal book report: the lines of the work table 日记帐打印, 26 ruled
// lines a page under the book's heading, on A4 landscape, as the book's
// preparation left them.

#include "platform/Report.h"

#include <QObject>

struct BookHeadings;

class JournalBookReport : public QObject {
    Q_OBJECT
public:
    explicit JournalBookReport(QObject* parent = nullptr);

    Report report;

    // Labels of the column header band that change with each book.
    ReportText* QRLabelTitle;      // 现金日记帐 / 银行日记帐
    ReportText* QRLabelPageTotal;  // pages of the book
    ReportText* QRLabelAccount;
    ReportText* QRLabelPeriod;     // 月份:yyyy.mm - yyyy.mm
    ReportText* QRLabelRemark;
    ReportText* QRLabelCurrency;
    ReportText* QRLabelYear;
    // Labels of the page footer.
    ReportText* QRLabelUnit;
    ReportText* QRLabelOperator;
    ReportText* QRLabelDate;

    void SetHeadings(const BookHeadings& headings);
    // Shows the book's lines in the preview; returns when the preview is closed.
    int Show(const ReportRows& lines);
};
