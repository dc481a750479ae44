#pragma once
// The account book cover: the start-up table 帐簿启用表 with the unit, the
// book, the start date and the persons responsible, and below it the empty
// table of the book's keepers, on one A4 landscape page.

#include "platform/Report.h"

#include <QObject>

class CoverReport : public QObject {
    Q_OBJECT
public:
    explicit CoverReport(QObject* parent = nullptr);

    Report report;
    ReportText* UnitName;   // 单位名称
    ReportText* BookName;   // 帐簿名称
    ReportText* StartDate;  // 启用日期
    // Position and name of the unit head, the finance head and the accountant in charge.
    ReportText* Persons[6];
};
