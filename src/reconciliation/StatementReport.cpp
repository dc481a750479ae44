#include "StatementReport.h"

#include "core/DataModule.h"
#include "platform/MsgBox.h"


namespace {
const QString kPattern = QStringLiteral("#,###,###,##0.00");
const QString kAdjusted = QStringLiteral("调节后的存款余额");
}  // namespace

StatementReport::StatementReport(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form20"));
    Report& r = report;
    r.setName(QStringLiteral("银行存款余额调节表"));
    r.setMargins(10);
    r.setPreviewZoom(100);

    ReportBand& head = r.pageHeader(10.58);
    head.text(2.1, 2.1, 186.5, QStringLiteral("银行存款余额调节表")).size(14).bold().align(Qt::AlignHCenter);

    // The four columns: left edge and width; the rules between them. The book
    // amount ends 0.7 mm before the rule at 93.7 mm (0.4 short of the
    // designed 34.1), so that its digits stay clear of the rule.
    const double left[4] = {2.1, 59.3, 95.2, 152.4};
    const double width[4] = {55.3, 33.7, 55.3, 34.1};
    // Rules run from frame to frame; the column rules of a line run from the
    // rule above it (0.84 mm above the band) to the rule under it.
    const auto columnRules = [](ReportBand& band, double y1) { band.vlines({0.5, 57.7, 93.7, 150.8, 187.9}, y1, 6.3); };

    ReportBand& titles = r.columnHeader(7.14);
    const QString titleTexts[4] = {QStringLiteral("企业银行存款日记账项目"), QStringLiteral("金额"),
                                   QStringLiteral("银行对账单项目"), QStringLiteral("金额")};
    for (int i = 0; i < 4; ++i)
        titles.text(left[i], 1.3, width[i], titleTexts[i]).size(12).bold().align(Qt::AlignHCenter);
    titles.hlines({0, 6.3}, 0.5, 187.9);
    columnRules(titles, 0);

    ReportBand& row = r.detail(7.14);
    row.field(left[0], 1.3, width[0], QStringLiteral("企业项目")).size(11);
    // Amounts of a trillion and more are drawn smaller until every digit fits.
    row.field(left[1], 1.3, width[1], QStringLiteral("企业金额")).size(11).align(Qt::AlignRight).shrinkToFit();
    row.field(left[2], 1.3, width[2], QStringLiteral("银行项目")).size(11);
    row.field(left[3], 1.3, width[3], QStringLiteral("银行金额")).size(11).align(Qt::AlignRight).shrinkToFit();
    row.hline(6.3, 0.5, 187.9);
    columnRules(row, 6.3 - 7.14);

    ReportBand& sums = r.summary(7.67);
    sums.text(left[0], 1.3, width[0], kAdjusted).size(12).bold().align(Qt::AlignHCenter);
    sums.runningSum(left[1], 1.3, width[1], QStringLiteral("企业合计")).size(11).format(kPattern).align(Qt::AlignRight)
        .shrinkToFit();
    sums.text(left[2], 1.3, width[2], kAdjusted).size(12).bold().align(Qt::AlignHCenter);
    sums.runningSum(left[3], 1.3, width[3], QStringLiteral("银行合计")).size(11).format(kPattern).align(Qt::AlignRight)
        .shrinkToFit();
    sums.hline(6.3, 0.5, 187.9);
    // The table ends on the line under the balances, with nothing hanging below it.
    columnRules(sums, 6.3 - 7.14);
}

int StatementReport::Show()
{
    report.setDataset(DataModule1->ZhangCeTiaoJieBiao);
    return Preview(report);
}
