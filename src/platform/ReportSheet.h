#pragma once
// A report's printout as the lines of a sheet: the headings of its first
// page, then every page's lines in order (each printed page starting a page
// of the sheet), its summary, and the footer of its last page. Pages are
// read one at a time, as printing reads them.
//
// The columns are those of the detail band, by the place of its texts; a
// text of another band goes to the column it stands in, texts of one
// column and line together. What a text prints decides its kind: sums and
// amounts (a number pattern, or a right-aligned figure with two decimals)
// are amounts in cents, yyyy-mm-dd a date, whole numbers numbers, the rest
// text as it is, line breaks of the data kept.

#include "SheetExport.h"

#include <algorithm>
#include <vector>

class Report;
struct ReportPrintedBand;

class ReportSheet : public SheetSource {
public:
    explicit ReportSheet(Report& report);
    QString name() const override;
    int columnCount() const override { return std::max(1, int(m_columns.size())); }
    void lines(const std::function<void(const SheetLine&)>& sink) override;

private:
    struct Column {
        double left, right;
    };
    int columnAt(double left) const;
    void emitBand(const ReportPrintedBand& band, bool pageBreak, const std::function<void(const SheetLine&)>& sink);

    Report& m_report;
    std::vector<Column> m_columns;
};
