#pragma once
// The month the journal window shows, as a sheet for 导出Excel: the book's
// title (现金日记帐 or 银行日记帐), the account and the month, then the
// grid's shown columns under their titles and one line for each entry, in
// the grid's order; 借方, 贷方 and 余额 are amounts, 日期 a date.

#include "platform/SheetExport.h"

class DbGrid;

class JournalMonthSheet : public SheetSource {
public:
    JournalMonthSheet(const DbGrid& grid, const QString& title, const QString& account, int year, int month);
    QString name() const override;
    int columnCount() const override { return int(m_columns.size()); }
    void lines(const std::function<void(const SheetLine&)>& sink) override;

private:
    const DbGrid& m_grid;
    QString m_title, m_account;
    int m_year, m_month;
    std::vector<int> m_columns;  // the grid's shown columns
};
