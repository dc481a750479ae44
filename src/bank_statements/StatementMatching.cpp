#include "StatementMatching.h"

#include "core/Announcements.h"
#include "core/Balances.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "core/SqlDialect.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/Format.h"
#include "reconciliation/ReconciliationItems.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <tuple>

namespace {

void bindMonth(QSqlQuery& q, const QString& unit, const QString& account, int year, int month)
{
    q.bindValue(QStringLiteral(":unit"), unit);
    q.bindValue(QStringLiteral(":account"), account);
    q.bindValue(QStringLiteral(":year"), year);
    q.bindValue(QStringLiteral(":month"), month);
}

// Money in is positive, money out negative: the key that pairs a line with its entries.
qint64 signedOfLine(const StatementEntry& l) { return l.receivedCents != 0 ? l.receivedCents : -l.paidCents; }
qint64 signedOfEntry(const JournalEntry& e) { return e.debitCents != 0 ? e.debitCents : -e.creditCents; }

// Matching an account's statement, automatically or by hand, decides from the
// matches stored: one cashier at a time, so that no line or entry is matched
// twice and no match made meanwhile is overwritten. Held to the end of the
// transaction.
void lockMatching(const QString& unit, const QString& account)
{
    LockNumbering(QStringLiteral("银行对帐/%1/%2").arg(unit, account));
}

// The journal entry a statement line is stored as matched with (0: none);
// nothing when the line is not there.
std::optional<qint64> storedMatchOf(const QString& unit, const QString& account, qint64 statementRow)
{
    QSqlQuery q = PreparedQuery(QStringLiteral("select 日记帐行 from 银行对帐单 where rowid = :row and 单位名称 = :unit"
                                          " and 科目名称 = :account"));
    q.bindValue(QStringLiteral(":row"), statementRow);
    q.bindValue(QStringLiteral(":unit"), unit);
    q.bindValue(QStringLiteral(":account"), account);
    RunQuery(q);
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The statement's balance at the month's end: that of its latest line with a
// balance up to then, by date, and within the day by the statement's own
// order. A month imported in several files, a later part first, numbers its
// lines out of that order; the day's last line is then the one whose balance
// no other line of the day starts from, and the highest 行号 only where that
// does not tell.
std::optional<qint64> closingBalance(const QString& unit, const QString& account, int year, int month)
{
    // The day's lines by the index of days, not by that of months, which would read every month.
    QSqlQuery c = PreparedQuery(QStringLiteral(
        "select 收入, 支出, 余额 from 银行对帐单%1 where 单位名称 = :unit and 科目名称 = :account and 余额 is not null"
        " and 日期 = (select max(日期) from 银行对帐单 where 单位名称 = :unit and 科目名称 = :account"
        " and (年 < :year or (年 = :year and 月 <= :month)) and 日期 < :next and 余额 is not null)"
        " order by 年, 月, 行号").arg(ThroughIndex(QStringLiteral("ix_银行对帐单_日期"))));
    bindMonth(c, unit, account, year, month);
    // A line is filed under the month of its date: the later months' lines are not read.
    c.bindValue(QStringLiteral(":next"), QDate(year, month, 1).addMonths(1).toString(Qt::ISODate));
    RunQuery(c);
    struct DayLine {
        qint64 net, balance;
    };
    QVector<DayLine> day;
    while (c.next())
        day.push_back({ToCents(c.value(0)) - ToCents(c.value(1)), ToCents(c.value(2))});
    if (day.isEmpty())
        return std::nullopt;
    std::optional<qint64> last;
    int ends = 0;
    for (const DayLine& l : std::as_const(day)) {
        const bool followed = std::any_of(day.cbegin(), day.cend(), [&](const DayLine& next) {
            return &next != &l && l.balance + next.net == next.balance;
        });
        if (!followed) {
            last = l.balance;
            ++ends;
        }
    }
    return ends == 1 ? last : std::optional<qint64>(day.constLast().balance);
}

}  // namespace

namespace {

// The first day from which entries can still be outstanding: entries before
// the account's first statement month were settled before the statements
// began; those of that month before its first line (a cheque the bank has
// not cleared) were not. Without statements, the month's own first day.
QString firstOpenDay(const QString& unit, const QString& account, const QDate& monthStart)
{
    QSqlQuery f = PreparedQuery(QStringLiteral("select min(日期) from 银行对帐单 where 单位名称 = :unit and 科目名称 = :account"));
    f.bindValue(QStringLiteral(":unit"), unit);
    f.bindValue(QStringLiteral(":account"), account);
    RunQuery(f);
    const QDate firstLine = f.next() ? QDate::fromString(f.value(0).toString(), Qt::ISODate) : QDate();
    return (firstLine.isValid() ? QDate(firstLine.year(), firstLine.month(), 1) : monthStart).toString(Qt::ISODate);
}

// The month's entries, then the earlier ones not settled before it
// (unmatched, or matched with a line of this month or a later one), into
// m.journal, with the journal's balance at the month's end. Returns where
// each entry stands in m.journal, by rowid.
QHash<qint64, int> readOutstandingEntries(MonthMatching& m, const QString& unit, const QString& account, int year,
                                          int month)
{
    const int current = year * 100 + month;
    const QDate monthStart(year, month, 1);
    const QString first = firstOpenDay(unit, account, monthStart);
    // For each entry, the month of its line (0: none). The earlier ones come
    // from the index of entries outstanding past their own month (upgrade 7),
    // whose condition the statement repeats word for word so that both
    // engines can take it.
    const QString columns = QStringLiteral(
        "select rowid, 凭证编号, 日期, 日, 摘要, 借方, 贷方, 年, 月, 对帐月 from 日记帐%1"
        " where 单位名称 = :unit and 科目名称 = :account");
    QSqlQuery own = PreparedQuery(columns.arg(QString()) + QStringLiteral(" and 年 = :year and 月 = :month order by 凭证编号 nulls first, rowid"));
    bindMonth(own, unit, account, year, month);
    QSqlQuery earlier = PreparedQuery(columns.arg(ThroughIndex(QStringLiteral("ix_日记帐_未达"))) + QStringLiteral(
        " and 日期 >= :first and 日期 < :start and (对帐月 is null or 对帐月 > 年 * 100 + 月)"
        " and (对帐月 is null or 对帐月 >= :current) order by 日期, 年, 月, 凭证编号 nulls first"));
    earlier.bindValue(QStringLiteral(":unit"), unit);
    earlier.bindValue(QStringLiteral(":account"), account);
    earlier.bindValue(QStringLiteral(":first"), first);
    earlier.bindValue(QStringLiteral(":start"), monthStart.toString(Qt::ISODate));
    earlier.bindValue(QStringLiteral(":current"), current);
    QHash<qint64, int> journalIndex;
    qint64 net = 0;
    for (QSqlQuery* j : {&earlier, &own}) {
        RunQuery(*j);
        while (j->next()) {
            const int entryMonth = j->value(7).toInt() * 100 + j->value(8).toInt();
            const int matchedIn = j->value(9).toInt();
            if (entryMonth != current && matchedIn && matchedIn < current)
                continue;  // settled before the month
            JournalEntry e;
            e.rowid = j->value(0).toLongLong();
            e.voucher = j->value(1).toInt();
            e.date = QDate::fromString(j->value(2).toString(), Qt::ISODate);
            if (!e.date.isValid())
                e.date = QDate(year, month, qBound(1, j->value(3).toInt(), QDate(year, month, 1).daysInMonth()));
            e.summary = j->value(4).toString();
            e.debitCents = ToCents(j->value(5));
            e.creditCents = ToCents(j->value(6));
            e.carried = entryMonth != current;
            e.matchedLater = matchedIn > current;
            if (!e.carried)
                net += e.debitCents - e.creditCents;
            journalIndex.insert(e.rowid, int(m.journal.size()));
            m.journal << e;
        }
    }
    m.journalClosingCents = BalanceBeforeMonthCents(unit, account, year, month) + net;
    return journalIndex;
}

// The earlier lines not settled before the month (unmatched, or matched with
// an entry of this month or a later one), then the month's own, into
// m.statement; a stored match counts where its entry is among m.journal
// (journalIndex) with the line's money, once.
void readOutstandingLines(MonthMatching& m, const QString& unit, const QString& account, int year, int month,
                          const QHash<qint64, int>& journalIndex)
{
    const int current = year * 100 + month;
    // The carried lines come from the index of lines outstanding past their
    // own month; for each line, the month of its entry (none when gone).
    const QString lineColumns = QStringLiteral(
        "select s.rowid, s.行号, s.日期, s.摘要, s.收入, s.支出, s.余额, s.对方户名, s.日记帐行, s.年, s.月, s.日记帐月"
        " from 银行对帐单 s%1 where s.单位名称 = :unit and s.科目名称 = :account");
    QSqlQuery carried = PreparedQuery(lineColumns.arg(ThroughIndex(QStringLiteral("ix_银行对帐单_未达"))) + QStringLiteral(
        " and (s.日记帐月 is null or s.日记帐月 > s.年 * 100 + s.月) and (s.年 < :year or (s.年 = :year and s.月 < :month))"
        " and (s.日记帐月 is null or s.日记帐月 >= :current) order by s.年, s.月, s.行号"));
    bindMonth(carried, unit, account, year, month);
    carried.bindValue(QStringLiteral(":current"), current);
    QSqlQuery ownLines = PreparedQuery(lineColumns.arg(QString()) + QStringLiteral(" and s.年 = :year and s.月 = :month order by s.行号"));
    bindMonth(ownLines, unit, account, year, month);
    QVector<bool> taken(m.journal.size(), false);
    for (QSqlQuery* s : {&carried, &ownLines}) {
        RunQuery(*s);
        while (s->next()) {
            StatementEntry l;
            l.rowid = s->value(0).toLongLong();
            l.line = s->value(1).toInt();
            l.date = QDate::fromString(s->value(2).toString(), Qt::ISODate);
            l.summary = s->value(3).toString();
            l.receivedCents = ToCents(s->value(4));
            l.paidCents = ToCents(s->value(5));
            if (!s->value(6).isNull())
                l.balanceCents = ToCents(s->value(6));
            l.counterName = s->value(7).toString();
            l.storedJournalRow = s->value(8).toLongLong();
            l.carried = s->value(9).toInt() * 100 + s->value(10).toInt() != current;
            l.matchedLater = s->value(11).toInt() > current;
            const int index = journalIndex.value(l.storedJournalRow, -1);
            if (!l.matchedLater && index >= 0 && !taken[index] && SameMoney(l, m.journal.at(index))) {
                l.journalRow = m.journal.at(index).rowid;
                taken[index] = true;
            }
            m.statement << l;
        }
    }
}

}  // namespace

MonthMatching LoadMonth(const QString& unit, const QString& account, int year, int month)
{
    MonthMatching m;
    const QHash<qint64, int> journalIndex = readOutstandingEntries(m, unit, account, year, month);
    readOutstandingLines(m, unit, account, year, month, journalIndex);
    m.statementClosingCents = closingBalance(unit, account, year, month);
    return m;
}

bool SameMoney(const StatementEntry& line, const JournalEntry& entry)
{
    return signedOfLine(line) == signedOfEntry(entry) && signedOfLine(line) != 0;
}

double SummarySimilarity(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    QHash<QChar, int> counts;
    for (const QChar ch : a)
        if (!ch.isSpace())
            ++counts[ch];
    int shared = 0;
    for (const QChar ch : b) {
        auto it = counts.find(ch);
        if (it != counts.end() && *it > 0) {
            --*it;
            ++shared;
        }
    }
    return double(shared) / double(std::max(a.size(), b.size()));
}

QVector<QPair<int, int>> ProposeMatches(const MonthMatching& month, int windowDays)
{
    QVector<bool> journalTaken(month.journal.size(), false);
    QHash<qint64, QVector<int>> bySum;  // unmatched journal entries by signed amount
    QHash<qint64, int> journalOf;
    for (int j = 0; j < month.journal.size(); ++j)
        journalOf.insert(month.journal.at(j).rowid, j);
    for (const StatementEntry& l : month.statement)
        if (l.journalRow)
            journalTaken[journalOf.value(l.journalRow)] = true;
    for (int j = 0; j < month.journal.size(); ++j)
        if (!journalTaken[j] && !month.journal.at(j).matchedLater && signedOfEntry(month.journal.at(j)) != 0)
            bySum[signedOfEntry(month.journal.at(j))] << j;

    struct Candidate {
        qint64 days;
        double similarity;
        int line, entry;
    };
    QVector<Candidate> candidates;
    for (int i = 0; i < month.statement.size(); ++i) {
        const StatementEntry& l = month.statement.at(i);
        if (l.journalRow || l.matchedLater)
            continue;
        const auto it = bySum.constFind(signedOfLine(l));
        if (it == bySum.constEnd())
            continue;
        for (const int j : *it) {
            const qint64 days = std::abs(l.date.daysTo(month.journal.at(j).date));
            if (days <= windowDays)
                candidates.push_back({days, SummarySimilarity(l.summary, month.journal.at(j).summary), i, j});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.days, b.similarity, a.line, a.entry) < std::tie(b.days, a.similarity, b.line, b.entry);
    });
    QVector<bool> lineTaken(month.statement.size(), false);
    QVector<QPair<int, int>> pairs;
    for (const Candidate& c : std::as_const(candidates)) {
        if (lineTaken[c.line] || journalTaken[c.entry])
            continue;
        lineTaken[c.line] = journalTaken[c.entry] = true;
        pairs << qMakePair(c.line, c.entry);
    }
    return pairs;
}

int MatchWindowDays() { return qBound(0, Setting(QStringLiteral("BankStatement/MatchDays"), 5).toInt(), 366); }

int MatchMonth(const QString& unit, const QString& account, int year, int month, int windowDays)
{
    BooksWrite write({{QStringLiteral("银行对帐单")}, unit, {account}, {{year, month}}, {}});
    // Proposed from the matches as they stand under the lock: those another cashier made meanwhile stay.
    lockMatching(unit, account);
    const MonthMatching m = LoadMonth(unit, account, year, month);
    const QVector<QPair<int, int>> pairs = ProposeMatches(m, windowDays);
    // Matches that no longer hold are cleared, so that what is stored is what counts.
    QSqlQuery clear = PreparedQuery(QStringLiteral("update 银行对帐单 set 日记帐行 = null where rowid = :row"));
    for (const StatementEntry& l : m.statement) {
        if (l.storedJournalRow && !l.journalRow && !l.matchedLater) {
            clear.bindValue(QStringLiteral(":row"), l.rowid);
            RunQuery(clear);
        }
    }
    QSqlQuery store = PreparedQuery(QStringLiteral("update 银行对帐单 set 日记帐行 = :journal where rowid = :row"));
    for (const auto& [line, entry] : pairs) {
        store.bindValue(QStringLiteral(":journal"), m.journal.at(entry).rowid);
        store.bindValue(QStringLiteral(":row"), m.statement.at(line).rowid);
        RunQuery(store);
    }
    write.commit();
    return int(pairs.size());
}

void StoreMatch(qint64 statementRow, qint64 journalRow)
{
    QSqlQuery q = PreparedQuery(QStringLiteral("update 银行对帐单 set 日记帐行 = :journal where rowid = :row"));
    q.bindValue(QStringLiteral(":journal"), journalRow ? QVariant(journalRow) : QVariant());
    q.bindValue(QStringLiteral(":row"), statementRow);
    RunQuery(q);
}

bool MatchByHand(const QString& unit, const QString& account, const StatementEntry& line, const JournalEntry& entry)
{
    BooksWrite write({{QStringLiteral("银行对帐单")}, unit, {account}, {}, {}});
    lockMatching(unit, account);
    const std::optional<qint64> stored = storedMatchOf(unit, account, line.rowid);
    if (!stored || (*stored && *stored != line.storedJournalRow))
        return false;  // the line is gone, or matched meanwhile
    // The entry as it is now, of the line's money still.
    QSqlQuery j = PreparedQuery(QStringLiteral("select 借方, 贷方 from 日记帐 where rowid = :row and 单位名称 = :unit"
                                          " and 科目名称 = :account"));
    j.bindValue(QStringLiteral(":row"), entry.rowid);
    j.bindValue(QStringLiteral(":unit"), unit);
    j.bindValue(QStringLiteral(":account"), account);
    RunQuery(j);
    if (!j.next())
        return false;
    JournalEntry now = entry;
    now.debitCents = ToCents(j.value(0));
    now.creditCents = ToCents(j.value(1));
    j.finish();
    if (!SameMoney(line, now))
        return false;
    // Another line holding the entry with its money has it; one of other money holds a match that no longer counts.
    QSqlQuery others = PreparedQuery(QStringLiteral("select rowid, 收入, 支出 from 银行对帐单 where 日记帐行 = :journal"
                                               " and 单位名称 = :unit and 科目名称 = :account and rowid <> :row"));
    others.bindValue(QStringLiteral(":journal"), entry.rowid);
    others.bindValue(QStringLiteral(":unit"), unit);
    others.bindValue(QStringLiteral(":account"), account);
    others.bindValue(QStringLiteral(":row"), line.rowid);
    RunQuery(others);
    QVector<qint64> stale;
    while (others.next()) {
        StatementEntry other;
        other.receivedCents = ToCents(others.value(1));
        other.paidCents = ToCents(others.value(2));
        if (SameMoney(other, now))
            return false;
        stale << others.value(0).toLongLong();
    }
    others.finish();
    for (const qint64 row : std::as_const(stale))
        StoreMatch(row, 0);
    StoreMatch(line.rowid, entry.rowid);
    write.notice().rows << line.rowid;
    write.commit();
    return true;
}

bool UnmatchByHand(const QString& unit, const QString& account, qint64 statementRow, qint64 journalRow)
{
    BooksWrite write({{QStringLiteral("银行对帐单")}, unit, {account}, {}, {}});
    lockMatching(unit, account);
    if (storedMatchOf(unit, account, statementRow).value_or(0) != journalRow)
        return false;
    StoreMatch(statementRow, 0);
    write.notice().rows << statementRow;
    write.commit();
    return true;
}

qint64 ReconciliationFigures::adjustedBookCents() const
{
    qint64 sum = journalClosingCents;
    for (const qint64 c : bankReceived)
        sum += c;
    for (const qint64 c : bankPaid)
        sum -= c;
    return sum;
}

qint64 ReconciliationFigures::adjustedBankCents() const
{
    qint64 sum = statementClosingCents.value_or(0);
    for (const qint64 c : bookReceived)
        sum += c;
    for (const qint64 c : bookPaid)
        sum -= c;
    return sum;
}

ReconciliationFigures FiguresOf(const MonthMatching& month)
{
    ReconciliationFigures f;
    f.journalClosingCents = month.journalClosingCents;
    f.statementClosingCents = month.statementClosingCents;
    QSet<qint64> matched;
    for (const StatementEntry& l : month.statement) {
        if (l.journalRow) {
            matched.insert(l.journalRow);
            continue;
        }
        if (l.receivedCents)
            f.bankReceived << l.receivedCents;
        if (l.paidCents)
            f.bankPaid << l.paidCents;
    }
    for (const JournalEntry& e : month.journal) {
        if (matched.contains(e.rowid))
            continue;
        if (e.debitCents)
            f.bookReceived << e.debitCents;
        if (e.creditCents)
            f.bookPaid << e.creditCents;
    }
    return f;
}

bool WriteReconciliationItems(const QString& unit, const QString& account, int year, int month,
                              const ReconciliationFigures& figures)
{
    if (!figures.statementClosingCents)
        return false;
    // The book side lists what only the bank has, the bank side what only the journal has.
    QVector<ItemSide> book, bank;
    const QStringList bookCaptions = BookItemCaptions(), bankCaptions = BankItemCaptions();
    book << MakeItemSide(bookCaptions, BalanceItem, FromCents(figures.journalClosingCents));
    bank << MakeItemSide(bankCaptions, BalanceItem, FromCents(*figures.statementClosingCents));
    for (const qint64 c : figures.bankReceived)
        book << MakeItemSide(bookCaptions, AddItem, FromCents(c));
    for (const qint64 c : figures.bankPaid)
        book << MakeItemSide(bookCaptions, LessItem, FromCents(c));
    for (const qint64 c : figures.bookReceived)
        bank << MakeItemSide(bankCaptions, AddItem, FromCents(c));
    for (const qint64 c : figures.bookPaid)
        bank << MakeItemSide(bankCaptions, LessItem, FromCents(c));

    BooksWrite write({{QStringLiteral("银行余额调节表")}, unit, {account}, {{year, month}}, {}});
    // Two cashiers generating the same statement at once: one after the other,
    // the second replacing the first's items, never both sets side by side.
    LockItemNumbers(unit, account, year, month);
    QSqlQuery remove = PreparedQuery(QStringLiteral("delete from 银行余额调节表 where 单位名称 = :unit and 科目名称 = :account"
                                               " and 年 = :year and 月 = :month"));
    bindMonth(remove, unit, account, year, month);
    RunQuery(remove);
    Dataset items(QStringLiteral("GeneratedItems"));
    items.setConnectionName(DataModule1->ADOC);
    items.setSql(QStringLiteral("select * from 银行余额调节表 where 单位名称 = :unit and 科目名称 = :account"
                                " and 年 = :year and 月 = :month order by 项目编号"));
    items.setParam(QStringLiteral("unit"), unit);
    items.setParam(QStringLiteral("account"), account);
    items.setParam(QStringLiteral("year"), year);
    items.setParam(QStringLiteral("month"), month);
    items.open();
    const ItemSide none = MakeItemSide(bookCaptions, EmptyItem, 0);
    for (int i = 0; i < std::max(book.size(), bank.size()); ++i) {
        ItemRow row;
        row.number = i + 1;
        row.book = i < book.size() ? book.at(i) : none;
        row.bank = i < bank.size() ? bank.at(i) : none;
        WriteItem(items, -1, row, unit, account, year, month);
    }
    write.commit();
    return true;
}
