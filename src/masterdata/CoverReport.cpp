#include "CoverReport.h"


CoverReport::CoverReport(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form30"));
    Report& r = report;
    r.setName(QStringLiteral("帐簿启用表"));
    r.setOrientation(QPageLayout::Landscape);
    r.setMargins(10);
    r.setRowCount(0);  // the cover is its title band alone

    ReportBand& b = r.title(188.8);
    b.rect(2.6, 2.6, 272.9, 185.5);
    b.rect(5.6, 5.3, 267.2, 180.2);
    b.text(95.2, 7.9, 0, QStringLiteral("帐簿启用表")).size(24).bold();
    b.text(241.4, 10.6, 0, QStringLiteral("贴印花处")).size(12);
    b.vline(223.9, 5.3, 185.5);  // the stamp column, across the inner frame

    // The start-up table. Its rules end where they meet: at the stamp
    // column's rule, and at the table's first and last rule.
    for (double y : {18.5, 31.8, 44.5, 58.2, 71.4})
        b.hline(y, 5.6, 223.9);
    for (double x : {32.4, 144.5, 167.7, 195.1})
        b.vline(x, 18.5, 71.4);
    b.text(10.6, 24, 0, QStringLiteral("单位名称")).size(12);
    UnitName = &b.text(33.9, 24, 110.3, QString()).size(12).clip();
    b.text(148.2, 24, 0, QStringLiteral("负责人")).size(14);
    b.text(176.3, 24, 0, QStringLiteral("职务")).size(14);
    b.text(204.7, 24, 0, QStringLiteral("姓名")).size(14);
    b.text(10.6, 37.0, 0, QStringLiteral("帐簿名称")).size(12);
    BookName = &b.text(34.4, 37.0, 108.8, QString()).size(12).clip();
    b.text(10.6, 50.3, 0, QStringLiteral("启用日期")).size(12);
    StartDate = &b.text(34.4, 50.3, 0, QString()).size(12);
    const double rows[3] = {37.0, 50.3, 63.5};
    const QString heads[3] = {QStringLiteral("单位主管"), QStringLiteral("财务主管"), QStringLiteral("主办会计")};
    for (int i = 0; i < 3; ++i) {
        b.text(148.2, rows[i], 0, heads[i]).size(12);
        Persons[2 * i] = &b.text(169.3, rows[i], 25.8, QString()).size(12).clip();
        Persons[2 * i + 1] = &b.text(196.8, rows[i], 26.8, QString()).size(12).clip();
    }

    // The keepers' table, filled in by hand.
    b.text(73.4, 96.2, 0, QStringLiteral("经管本帐簿人员一览表")).size(24).bold();
    for (double y : {93.1, 106.9, 120.1, 133.3, 146.6, 159.8, 173.0})
        b.hline(y, 5.6, 223.9);
    // Down to the inner frame at 185.5 mm.
    for (double x : {53.4, 100.0, 146.6, 191.0})
        b.vline(x, 106.9, 185.5);
    for (double x : {21.2, 37.6, 69.3, 84.7, 115.6, 131.5, 169.1})
        b.vline(x, 120.1, 185.5);
    const struct {
        double x;
        const char* text;
    } heading[] = {{19.5, "记帐人员"}, {72.1, "接管"}, {119.7, "移交"}, {161.4, "监交人员"}, {203.7, "备注"}},
      sub[] = {{8.9, "职务"},   {25.5, "姓名"}, {41.3, "盖章"}, {60.2, "年"},   {75.7, "月"}, {90.6, "日"},
               {106.5, "年"},   {121.7, "月"},  {137.6, "日"},  {154.1, "职务"}, {176.6, "姓名"}};
    for (const auto& h : heading)
        b.text(h.x, 112.1, 0, QString::fromUtf8(h.text)).size(12);
    for (const auto& h : sub)
        b.text(h.x, 125.3, 0, QString::fromUtf8(h.text)).size(12);
}
