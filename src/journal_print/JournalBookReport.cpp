#include "JournalBookReport.h"

#include "JournalBook.h"
#include "core/DataModule.h"
#include "platform/MsgBox.h"


JournalBookReport::JournalBookReport(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form16"));
    Report& r = report;
    r.setName(QStringLiteral("日记帐"));
    r.setOrientation(QPageLayout::Landscape);
    r.setMargins(10);
    r.setPreviewZoom(80);

    // The heading, on every page: 27.12 + 26 lines of 5.95 + 6.28 fit the
    // 190 mm of the page, a 27th line would not.
    ReportBand& head = r.columnHeader(27.12);
    QRLabelTitle = &head.text(2.6, 1.7, 272.9, QString()).size(20).bold().underline().align(Qt::AlignHCenter);
    head.text(240.1, 5.3, 13.6, QStringLiteral("页号："));
    QRLabelPageTotal = &head.text(254.0, 5.3, 7.6, QString()).align(Qt::AlignHCenter);
    head.text(261.6, 5.3, 5.6, QStringLiteral("-")).size(12).bold().align(Qt::AlignHCenter);
    head.pageNumber(267.2, 5.3, 7.6).align(Qt::AlignHCenter);
    head.text(2.6, 10.6, 0, QStringLiteral("科目："));
    QRLabelAccount = &head.text(15.9, 10.6, 0, QString());
    QRLabelPeriod = &head.text(110.1, 10.6, 55.2, QString()).align(Qt::AlignHCenter);
    head.text(169.3, 10.6, 0, QStringLiteral("备注："));
    QRLabelRemark = &head.text(182.6, 10.6, 55.9, QString()).clip();
    head.text(240.1, 10.6, 13.6, QStringLiteral("币种："));
    QRLabelCurrency = &head.text(254.0, 10.6, 0, QString());
    QRLabelYear = &head.text(2.6, 16.9, 13.6, QString()).align(Qt::AlignHCenter);
    head.text(2.6, 22.2, 6.0, QStringLiteral("月")).align(Qt::AlignHCenter);
    head.text(10.6, 22.2, 6.0, QStringLiteral("日")).align(Qt::AlignHCenter);
    const struct {
        const char* title;
        double left, width;
    } titles[] = {{"凭证编号", 18.5, 21.8}, {"摘要", 42.3, 79.7},  {"备注", 123.7, 33.1}, {"借方", 158.1, 33.1},
                  {"贷方", 193.8, 33.1},    {"方向", 228.5, 11.6}, {"余额", 241.8, 33.1}};
    for (const auto& t : titles)
        head.text(t.left, 18.9, t.width, QString::fromUtf8(t.title)).size(14).bold().align(Qt::AlignHCenter);
    // The rules of the title row run from frame to frame and meet the rules
    // of the lines below it.
    head.hlines({15.9, 26.1}, 0.7, 274.8);
    head.vlines({0.7, 16.5, 40.7, 121.7, 156.4, 191.8, 227.2, 240.1, 274.8}, 15.9, 26.1);
    head.hline(21.2, 0.7, 16.5);  // the year cell over 月 and 日
    head.vline(8.6, 21.2, 26.1);

    // One line of the work table. It never grows, so that every page keeps
    // its 26 lines: texts are cut at their column, amounts drawn smaller
    // until every digit fits.
    ReportBand& line = r.detail(5.95);
    auto cell = [&line](double left, double width, const char* column, Qt::Alignment align) -> ReportText& {
        return line.field(left, 0.7, width, QString::fromUtf8(column)).height(4.3).align(align);
    };
    cell(2.6, 6.0, "月", Qt::AlignHCenter).shrinkToFit();
    cell(10.6, 6.0, "日", Qt::AlignHCenter).shrinkToFit();
    cell(18.5, 21.8, "凭证编号", Qt::AlignHCenter).shrinkToFit();
    // Cut at whole characters 0.5 mm before the rule on their right (the
    // designed 79.7 and 33.1 reach past it).
    cell(42.3, 78.8, "摘要", Qt::AlignLeft).clip();
    cell(123.7, 32.1, "备注", Qt::AlignLeft).clip();
    // Amounts end 0.7 mm before the rule on their right (short of the
    // designed 33.1), so that their digits stay clear of it.
    cell(158.1, 33.0, "借方", Qt::AlignRight).shrinkToFit();
    cell(193.8, 32.7, "贷方", Qt::AlignRight).shrinkToFit();
    cell(228.5, 13.6, "方向", Qt::AlignHCenter);
    cell(241.8, 32.3, "余额", Qt::AlignRight).shrinkToFit();
    line.hline(5.0, 0.7, 274.8);
    // The same columns as the title row, and 月 and 日 apart, from the rule
    // above the line to the rule under it: nothing hangs below the last line.
    line.vlines({0.7, 8.6, 16.5, 40.7, 121.7, 156.4, 191.8, 227.2, 240.1, 274.8}, 5.0 - 5.95, 5.0);

    ReportBand& foot = r.pageFooter(6.28);
    foot.text(2.6, 0.7, 0, QStringLiteral("单位名称："));
    QRLabelUnit = &foot.text(23.8, 0.7, 0, QString());
    foot.text(121.7, 0.7, 0, QStringLiteral("制表："));
    QRLabelOperator = &foot.text(134.9, 0.7, 0, QString());
    foot.text(230.2, 0.7, 0, QStringLiteral("打印日期："));
    QRLabelDate = &foot.text(251.4, 0.7, 21.5, QString());
}

void JournalBookReport::SetHeadings(const BookHeadings& h)
{
    QRLabelTitle->setText(h.title);
    QRLabelPageTotal->setText(QString::number(h.pageTotal));
    QRLabelAccount->setText(h.account);
    QRLabelPeriod->setText(QStringLiteral("月份:") + h.from.toString(QStringLiteral("yyyy.MM")) + QStringLiteral(" - ")
                           + h.to.toString(QStringLiteral("yyyy.MM")));
    QRLabelRemark->setText(h.remark);
    QRLabelCurrency->setText(h.currency);
    QRLabelYear->setText(h.from.toString(QStringLiteral("yyyy")));
    QRLabelUnit->setText(h.unit);
    QRLabelOperator->setText(h.operatorName);
    QRLabelDate->setText(h.printed.toString(QStringLiteral("yyyy-MM-dd")));
}

int JournalBookReport::Show(const ReportRows& lines)
{
    report.setRows(&lines);
    const int result = Preview(report);
    report.setRows(nullptr);
    return result;
}
