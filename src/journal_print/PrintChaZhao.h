#pragma once
// The search result report "查找日记帐": one ruled line per journal row found,
// the title on the first page, the column titles on every page, and the
// totals of 借方 and 贷方 after the last row. It prints the rows of the data
// module's Print1 as the search left them.

#include "platform/Report.h"

#include <QObject>

class SearchReport : public QObject {
    Q_OBJECT
public:
    explicit SearchReport(QObject* parent = nullptr);

    Report report;

    // Binds the report to the rows of Print1 and shows it in the preview;
    // returns when the preview is closed.
    int Show();
};
using TForm15 = SearchReport;  // the form number it is known by
