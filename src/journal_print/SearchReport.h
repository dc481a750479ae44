#pragma once
// The search result report "查找日记帐": one ruled line per journal row found,
// the title on the first page, the column titles on every page, and the
// totals of 借方 and 贷方 after the last row.

#include "platform/Report.h"

#include <QObject>

class SearchReport : public QObject {
    Q_OBJECT
public:
    explicit SearchReport(QObject* parent = nullptr);

    Report report;

    // Shows the rows found in the preview; returns when the preview is closed.
    int Show(const ReportRows& rows);
};
