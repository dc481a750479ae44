#include "core/Announcements.h"

#include "core/DataModule.h"

Announcements& Announce()
{
    static Announcements announcements;
    return announcements;
}

bool BooksWritten::concerns(const QString& unitName, const QString& account) const
{
    if (!unit.isEmpty() && unit != unitName)
        return false;
    return account.isEmpty() || accounts.isEmpty() || accounts.contains(account);
}

void BooksWritten::add(const BooksWritten& other)
{
    auto addNew = [](auto& list, const auto& values) {
        for (const auto& v : values)
            if (!list.contains(v))
                list.append(v);
    };
    addNew(tables, other.tables);
    if (unit != other.unit)
        unit.clear();  // more than one unit
    addNew(accounts, other.accounts);
    addNew(months, other.months);
    addNew(rows, other.rows);
}

namespace {
// The innermost write that has not committed yet.
BooksWrite*& innermost()
{
    static BooksWrite* write = nullptr;
    return write;
}
}  // namespace

BooksWrite::BooksWrite(BooksWritten notice)
    : m_transaction(DataModule1->ADOC), m_notice(std::move(notice)), m_outer(innermost())
{
    innermost() = this;
}

BooksWrite::~BooksWrite()
{
    if (m_open)
        innermost() = m_outer;
}

void BooksWrite::commit()
{
    m_open = false;
    innermost() = m_outer;
    m_transaction.commit();
    if (m_outer)
        m_outer->m_notice.add(m_notice);
    else
        emit Announce().booksWritten(m_notice);
}
