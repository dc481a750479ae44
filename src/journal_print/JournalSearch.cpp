#include "JournalSearch.h"

#include "platform/Dataset.h"
#include "platform/Format.h"

SearchStatement SearchStatementFor(const SearchCriteria& c)
{
    SearchStatement s;
    QString sql = QStringLiteral("select 年, 月, 日, 凭证编号, 摘要, coalesce(借方, 0) as 借方, coalesce(贷方, 0) as 贷方,"
                                 " 科目名称, 操作员 from 日记帐 where 单位名称 = :unit");
    s.params.insert(QStringLiteral("unit"), c.unit);
    if (c.category) {
        sql += QStringLiteral(" and 凭证分类 = :category");
        s.params.insert(QStringLiteral("category"), *c.category);
    }
    if (c.method) {
        sql += QStringLiteral(" and 结算方式 = :method");
        s.params.insert(QStringLiteral("method"), *c.method);
    }
    if (c.voucher) {
        sql += QStringLiteral(" and 凭证编号 = :voucher");
        s.params.insert(QStringLiteral("voucher"), *c.voucher);
    }
    // An amount is found by the cents the report prints for it, which
    // ToCents gives: the stored values between the two bounds, and only those.
    auto amount = [&](const QString& column, const QString& key, const std::optional<qint64>& cents) {
        if (!cents)
            return;
        const CentsRange range = AmountsOfCents(*cents);
        sql += QStringLiteral(" and coalesce(%1, 0) between :%2First and :%2Last").arg(column, key);
        s.params.insert(key + QStringLiteral("First"), range.first);
        s.params.insert(key + QStringLiteral("Last"), range.last);
    };
    amount(QStringLiteral("借方"), QStringLiteral("debit"), c.debitCents);
    amount(QStringLiteral("贷方"), QStringLiteral("credit"), c.creditCents);
    sql += QStringLiteral(" and 日期 between :from and :to order by 科目名称, 日期, 凭证编号, rowid");
    s.params.insert(QStringLiteral("from"), c.from.toString(QStringLiteral("yyyy-MM-dd")));
    s.params.insert(QStringLiteral("to"), c.to.toString(QStringLiteral("yyyy-MM-dd")));
    s.sql = sql;
    return s;
}

void OpenSearch(Dataset& rows, const SearchCriteria& criteria)
{
    const SearchStatement s = SearchStatementFor(criteria);
    rows.setSql(s.sql);
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
        rows.setParam(it.key(), it.value());
    rows.open();
}
