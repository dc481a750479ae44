#pragma once
// The journal search: the rows of the unit that meet the criteria of 查找.

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>


// What the search looks for; a criterion without a value takes no part.
struct SearchCriteria {
    QString unit;
    QDate from, to;                     // 日期 from..to, both days included
    std::optional<QString> category;    // 凭证分类
    std::optional<QString> method;      // 结算方式
    std::optional<int> voucher;         // 凭证编号
    std::optional<qint64> debitCents;   // 借方, an empty amount counting as 0
    std::optional<qint64> creditCents;  // 贷方
};

// The statement of a search and the values it binds: the rows of the unit
// that meet every criterion, ordered by 科目名称, then date and voucher,
// with the columns the search report prints.
struct SearchStatement {
    QString sql;
    QVariantMap params;
};
SearchStatement SearchStatementFor(const SearchCriteria& criteria);

// The rows found, in print order, for the search report: a temporary table
// of the connection, made afresh by each search, so that a search finding
// half a million rows holds none of them in memory.
extern const char* const kSearchResult;  // "查找结果"
// Runs the search into that table and returns the number of rows found.
int FillSearchResult(const QString& connection, const SearchCriteria& criteria);
// Drops the table once its report is closed.
void DropSearchResult(const QString& connection);
