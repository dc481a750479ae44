#pragma once
// The journal search: the rows of the unit that meet the criteria of 查找.

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

class Dataset;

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
// Gives the dataset the search's statement and opens it.
void OpenSearch(Dataset& rows, const SearchCriteria& criteria);
