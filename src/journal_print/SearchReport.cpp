#include "SearchReport.h"

#include "core/DataModule.h"
#include "platform/MsgBox.h"


namespace {
const char* const kPattern = "#,###,##0.00";

struct Column {
    const char* title;
    const char* field;
    double left, width;
    Qt::Alignment align;
};
const Column kColumns[] = {
    {"年", "年", 2.6, 13.6, Qt::AlignHCenter},
    {"月", "月", 18.5, 8.3, Qt::AlignHCenter},
    {"日", "日", 29.1, 8.3, Qt::AlignHCenter},
    {"凭证编号", "凭证编号", 39.7, 21.5, Qt::AlignLeft},
    {"摘要", "摘要", 63.5, 103.2, Qt::AlignLeft},  // cut 0.5 mm before the rule (designed 103.5)
    // Amounts end 0.7 mm before the rule on their right (short of the
    // designed 26.8), so that their digits stay clear of it.
    {"借方", "借方", 169.3, 26.5, Qt::AlignRight},
    {"贷方", "贷方", 198.4, 26.5, Qt::AlignRight},
    {"科目名称", "科目名称", 227.5, 21.5, Qt::AlignHCenter},
    {"操作员", "操作员", 251.4, 21.5, Qt::AlignHCenter},
};

// The column rules of the title row and of every line, from y1 to y2.
void columnRules(ReportBand& band, double y1, double y2)
{
    band.vlines({0.7, 16.5, 27.1, 37.7, 61.5, 167.3, 196.5, 225.6, 249.4, 273.2}, y1, y2);
}
}  // namespace

SearchReport::SearchReport(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form15"));
    Report& r = report;
    r.setName(QStringLiteral("查找日记帐"));
    r.setOrientation(QPageLayout::Landscape);
    r.setMargins(10);
    r.setPreviewZoom(80);

    ReportBand& title = r.title(10.58);
    title.text(2.0, 2.0, 273.5, QStringLiteral("查找日记帐")).size(14).bold().align(Qt::AlignHCenter);

    ReportBand& head = r.columnHeader(8.93);
    ReportBand& row = r.detail(8.93);
    for (const Column& c : kColumns) {
        head.text(c.left, 1.7, c.width, QString::fromUtf8(c.title)).size(12).bold().align(Qt::AlignHCenter);
        ReportText& cell = row.field(c.left, 1.7, c.width, QString::fromUtf8(c.field)).align(c.align);
        const QString field = QString::fromUtf8(c.field);
        if (field == QStringLiteral("借方") || field == QStringLiteral("贷方"))
            cell.format(QString::fromLatin1(kPattern)).shrinkToFit();
        else if (field == QStringLiteral("摘要"))
            cell.clip();  // a line never grows: a long summary is cut at its column
        else
            cell.shrinkToFit();
    }
    // Rules from frame to frame; a line's column rules run from the rule
    // above it to the rule under it, so nothing hangs below the last line.
    head.hlines({0, 7.9}, 0.7, 273.2);
    columnRules(head, 0, 7.9);
    row.hline(7.9, 0.7, 273.2);
    columnRules(row, 7.9 - 8.93, 7.9);

    // The totals of the rows found, under their columns.
    ReportBand& sum = r.summary(10.58);
    sum.text(63.5, 1.7, 0, QStringLiteral("合计"));
    sum.runningSum(169.3, 1.7, 26.5, QStringLiteral("借方")).format(QString::fromLatin1(kPattern))
        .align(Qt::AlignRight).shrinkToFit();
    sum.runningSum(198.4, 1.7, 26.5, QStringLiteral("贷方")).format(QString::fromLatin1(kPattern))
        .align(Qt::AlignRight).shrinkToFit();
}

int SearchReport::Show(const ReportRows& rows)
{
    report.setRows(&rows);
    const int result = Preview(report);
    report.setRows(nullptr);
    return result;
}
