#include "StatementImport.h"

#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {

// The usual headings of each field, best first; a heading counts when it
// is one of these once spaces, units and marks are taken off.
const QStringList& usualHeadings(StatementField f)
{
    static const QStringList lists[kStatementFieldCount] = {
        {QStringLiteral("交易日期"), QStringLiteral("日期"), QStringLiteral("记帐日期"), QStringLiteral("记账日期"),
         QStringLiteral("入帐日期"), QStringLiteral("入账日期"), QStringLiteral("交易时间")},
        {QStringLiteral("摘要"), QStringLiteral("用途"), QStringLiteral("交易摘要"), QStringLiteral("交易用途"),
         QStringLiteral("备注"), QStringLiteral("附言")},
        {QStringLiteral("借方发生额"), QStringLiteral("支出金额"), QStringLiteral("支出"), QStringLiteral("借方金额"),
         QStringLiteral("付款金额"), QStringLiteral("借方")},
        {QStringLiteral("贷方发生额"), QStringLiteral("收入金额"), QStringLiteral("收入"), QStringLiteral("贷方金额"),
         QStringLiteral("收款金额"), QStringLiteral("贷方")},
        {QStringLiteral("余额"), QStringLiteral("帐户余额"), QStringLiteral("账户余额"), QStringLiteral("当前余额"),
         QStringLiteral("交易后余额")},
        {QStringLiteral("对方户名"), QStringLiteral("对方帐户名称"), QStringLiteral("对方账户名称"),
         QStringLiteral("对方名称"), QStringLiteral("对方单位")},
        {QStringLiteral("对方帐号"), QStringLiteral("对方账号"), QStringLiteral("对方帐户"), QStringLiteral("对方账户")},
        {QStringLiteral("流水号"), QStringLiteral("交易流水号"), QStringLiteral("交易参考号"), QStringLiteral("银行流水号")},
    };
    return lists[int(f)];
}

// Whether a cell of the row names it a total (合计, 小计, 累计 …). Such a row
// is a total only when it has no date or its amounts do not follow from the
// lines above (see ReadStatementLines): a 摘要 may start with the same words.
bool hasTotalMark(const StatementRow& row)
{
    static const QStringList marks = {QStringLiteral("合计"), QStringLiteral("总计"), QStringLiteral("本页合计"),
                                      QStringLiteral("本期合计"), QStringLiteral("本月合计"), QStringLiteral("本页小计"),
                                      QStringLiteral("小计"), QStringLiteral("累计"), QStringLiteral("本期发生额合计"),
                                      QStringLiteral("本月累计"), QStringLiteral("本年累计"), QStringLiteral("本期累计")};
    for (const StatementCell& cell : row) {
        if (cell.isNumber || cell.text.isEmpty() || cell.text.at(0).isDigit())
            continue;  // dates and amounts, nearly every cell of a line
        const QString t = BareHeading(cell.text);
        for (const QString& m : marks)
            if (t.startsWith(m))
                return true;
    }
    return false;
}

// The receipts and payments of the lines read so far, as the file writes them.
struct RunningSums {
    qint64 received = 0, paid = 0;
    void add(qint64 r, qint64 p) { received += r, paid += p; }
    bool equal(qint64 r, qint64 p) const { return received == r && paid == p; }
};

// Whether a dated row named like a total is one: its balance does not follow
// from the line above it (either way round: a statement may be written newest
// first), or, without balances to tell, its amounts are the sums of the lines
// above, since the last total row or since the first line.
bool datedTotal(const StatementLine& row, const qint64 amounts[2], const StatementLine* above,
                const RunningSums& sinceTotal, const RunningSums& sinceStart)
{
    if (row.balanceCents && above && above->balanceCents) {
        const bool forward = *above->balanceCents + row.receivedCents - row.paidCents == *row.balanceCents;
        const bool backward = *row.balanceCents + above->receivedCents - above->paidCents == *above->balanceCents;
        return !forward && !backward;
    }
    return sinceTotal.equal(amounts[0], amounts[1]) || sinceStart.equal(amounts[0], amounts[1]);
}

QString cellText(const StatementRow& row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column).text : QString();
}

const StatementCell* cellAt(const StatementRow& row, int column)
{
    static const StatementCell empty;
    return column >= 0 && column < row.size() ? &row.at(column) : &empty;
}

// The mapping a heading row gives, and how many fields it names.
ColumnMapping mappingOfRow(const StatementRow& row, int rowIndex, const RememberedHeadings& remembered, int* named)
{
    ColumnMapping m;
    m.headerRow = rowIndex;
    QSet<int> taken;
    *named = 0;
    QStringList bare;
    for (const StatementCell& c : row)
        bare << BareHeading(c.text);
    // The remembered headings first, then the usual ones exactly, then the usual ones within a longer heading.
    for (int f = 0; f < kStatementFieldCount; ++f) {
        const auto it = remembered.find(StatementFieldKey(StatementField(f)));
        if (it == remembered.end() || it->isEmpty())
            continue;
        const int column = bare.indexOf(BareHeading(*it));
        if (column >= 0 && !taken.contains(column)) {
            m.columns[f] = column;
            taken.insert(column);
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f < kStatementFieldCount; ++f) {
            const auto left = remembered.find(StatementFieldKey(StatementField(f)));
            if (m.columns[f] >= 0 || (left != remembered.end() && left->isEmpty()))
                continue;  // placed, or left out on purpose
            for (const QString& usual : usualHeadings(StatementField(f))) {
                int found = -1;
                for (int c = 0; c < bare.size() && found < 0; ++c)
                    if (!taken.contains(c) && !bare.at(c).isEmpty()
                        && (pass == 0 ? bare.at(c) == usual : bare.at(c).contains(usual)))
                        found = c;
                if (found >= 0) {
                    m.columns[f] = found;
                    taken.insert(found);
                    break;
                }
            }
        }
    }
    for (int f = 0; f < kStatementFieldCount; ++f)
        if (m.columns[f] >= 0)
            ++*named;
    return m;
}

QVariant storedOrNull(const std::optional<qint64>& cents)
{
    return cents ? QVariant(StoredAmount(FromCents(*cents))) : QVariant();
}

// The identity of a line for finding it again: date, amounts and balance.
QString lineKey(const QString& date, qint64 received, qint64 paid, const std::optional<qint64>& balance)
{
    return QStringLiteral("%1|%2|%3|%4").arg(date).arg(received).arg(paid).arg(balance ? QString::number(*balance)
                                                                                        : QStringLiteral("-"));
}

}  // namespace

QString BareHeading(const QString& text)
{
    static const QRegularExpression unit(QStringLiteral("[（(](元|人民币|RMB|CNY)[)）]"));
    static const QRegularExpression marks(QStringLiteral("[\\s*＊:：]"));
    QString t = text;
    t.remove(unit);
    t.remove(marks);
    return t;
}

QString StatementFieldCaption(StatementField field)
{
    static const char* const captions[kStatementFieldCount] = {
        "交易日期", "摘要", "支出金额（借方）", "收入金额（贷方）", "余额", "对方户名", "对方帐号", "流水号"};
    return QString::fromUtf8(captions[int(field)]);
}

QString StatementFieldKey(StatementField field)
{
    static const char* const keys[kStatementFieldCount] = {"交易日期", "摘要", "支出", "收入",
                                                           "余额",     "对方户名", "对方帐号", "流水号"};
    return QString::fromUtf8(keys[int(field)]);
}

bool ColumnMapping::usable() const
{
    return headerRow >= 0 && (*this)[StatementField::Date] >= 0
           && ((*this)[StatementField::Paid] >= 0 || (*this)[StatementField::Received] >= 0);
}

ColumnMapping GuessMapping(const StatementTable& table, const RememberedHeadings& remembered)
{
    ColumnMapping best;
    int bestNamed = 0;
    for (int r = 0; r < table.rows.size() && r < 30; ++r) {
        int named = 0;
        const ColumnMapping m = mappingOfRow(table.rows.at(r), r, remembered, &named);
        // A usable row beats one that is not; then the one naming more fields.
        if ((m.usable() && !best.usable()) || (m.usable() == best.usable() && named > bestNamed)) {
            best = m;
            bestNamed = named;
        }
    }
    return best;
}

QStringList HeadingTexts(const StatementTable& table, int headerRow)
{
    qsizetype width = 0;
    for (const StatementRow& r : table.rows)
        width = std::max(width, r.size());
    QStringList texts;
    for (int c = 0; c < width; ++c)
        texts << (headerRow >= 0 && headerRow < table.rows.size() ? cellText(table.rows.at(headerRow), c) : QString());
    return texts;
}

namespace {
// A spreadsheet's number as cents; no amount of money when it is not finite
// or has more than 13 digits before the point (a damaged or crafted cell).
std::optional<qint64> numberCents(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e13)
        return std::nullopt;
    return ToCents(value);
}
}  // namespace

std::optional<qint64> ParseAmountCents(const QString& text)
{
    static const QRegularExpression signs(QStringLiteral("[\\s¥￥元]|RMB|CNY"));
    QString t = text;
    t.remove(signs);
    // Separators stand between groups of three digits, or it is no amount ("1,23,4.5").
    static const QRegularExpression grouped(QStringLiteral("^[-+(]?[0-9]{1,3}(?:[,，][0-9]{3})+(?:\\.[0-9]*)?\\)?$"));
    if (t.contains(QLatin1Char(',')) || t.contains(QChar(0xFF0C))) {
        if (!grouped.match(t).hasMatch())
            return std::nullopt;
        t.remove(QLatin1Char(',')).remove(QChar(0xFF0C));
    }
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("--"))
        return qint64(0);
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = negative != (t.at(0) == QLatin1Char('-'));
        t.remove(0, 1);
    }
    static const QRegularExpression number(QStringLiteral("^([0-9]{0,13})(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    QString fraction = m.captured(2);
    // Cents and no further: a third decimal that is not 0 is no amount of money.
    for (int i = 2; i < fraction.size(); ++i)
        if (fraction.at(i) != QLatin1Char('0'))
            return std::nullopt;
    fraction = (fraction + QStringLiteral("00")).left(2);
    const qint64 cents = m.captured(1).toLongLong() * 100 + fraction.toLongLong();
    return negative ? -cents : cents;
}

QDate ParseStatementDate(const StatementCell& cell)
{
    QString t = cell.text.trimmed();
    static const QRegularExpression serialText(QStringLiteral("^[0-9]{5}(\\.[0-9]+)?$"));
    double serial = -1;
    if (cell.isNumber) {
        if (cell.number >= 19000101 && cell.number <= 29991231)
            t = QString::number(qint64(cell.number));
        else
            serial = cell.number;
    } else if (serialText.match(t).hasMatch()) {
        serial = t.toDouble();
    }
    if (serial >= 1 && serial < 2958466)  // Excel's days from 1900 to 9999; serials past 60 count a day too many
        return QDate(1899, 12, 30).addDays(qint64(serial));
    static const QRegularExpression date(
        QStringLiteral("^([0-9]{4})(?:[-/.年]([0-9]{1,2})[-/.月]([0-9]{1,2})日?|([0-9]{2})([0-9]{2}))(?:[\\sT].*)?$"));
    const QRegularExpressionMatch m = date.match(t);
    if (!m.hasMatch())
        return {};
    const int year = m.captured(1).toInt();
    const int month = (m.captured(2).isEmpty() ? m.captured(4) : m.captured(2)).toInt();
    const int day = (m.captured(3).isEmpty() ? m.captured(5) : m.captured(3)).toInt();
    return QDate(year, month, day);
}

namespace {

// An amount as cents: exact from text, rounded to cents from a spreadsheet's number.
std::optional<qint64> centsOf(const StatementCell& cell)
{
    return cell.isNumber ? numberCents(cell.number) : ParseAmountCents(cell.text);
}

QString shown(const StatementCell& cell)
{
    return cell.isNumber ? ShownNumber(cell.number) : cell.text;
}

// One row under the heading as read: a line of money, a row passed over, or
// a cell that should hold a date or amount and does not.
struct RowRead {
    enum Outcome { Line, Passed, Refused } outcome = Passed;
    StatementLine line;
    qint64 amounts[2] = {0, 0};  // received, paid, as the row has them
    StatementField field = StatementField::Date;  // the refused cell's
    QString text;
};

RowRead readRow(const StatementRow& row, int r, const ColumnMapping& mapping, const QStringList& headings)
{
    RowRead read;
    auto refused = [&read](StatementField f, const QString& text) {
        read.outcome = RowRead::Refused;
        read.field = f;
        read.text = text;
        return read;
    };
    const QString dateText = cellText(row, mapping[StatementField::Date]);
    if (!dateText.isEmpty() && dateText == headings.value(mapping[StatementField::Date]))
        return read;  // the heading repeated on a later page
    bool anyAmount = false;
    const StatementField amountFields[2] = {StatementField::Received, StatementField::Paid};
    for (int i = 0; i < 2; ++i) {
        const StatementCell* cell = cellAt(row, mapping[amountFields[i]]);
        const std::optional<qint64> cents = centsOf(*cell);
        if (!cents)
            return refused(amountFields[i], shown(*cell));
        read.amounts[i] = *cents;
        anyAmount = anyAmount || read.amounts[i] != 0;
    }
    const QDate date = ParseStatementDate(*cellAt(row, mapping[StatementField::Date]));
    if (!date.isValid()) {
        if (!anyAmount)
            return read;  // a note under the lines
        return refused(StatementField::Date, dateText);
    }
    if (!anyAmount)
        return read;  // an opening balance line, or a line of no money
    StatementLine& line = read.line;
    line.sourceRow = r + 1;
    line.date = date;
    // A negative receipt (a reversal) takes money out, and a negative payment puts it in.
    const qint64 net = read.amounts[0] - read.amounts[1];
    line.receivedCents = net > 0 ? net : 0;
    line.paidCents = net < 0 ? -net : 0;
    if (net == 0) {
        line.receivedCents = std::llabs(read.amounts[0]);
        line.paidCents = std::llabs(read.amounts[1]);
    }
    const StatementCell* balance = cellAt(row, mapping[StatementField::Balance]);
    if (mapping[StatementField::Balance] >= 0 && !balance->text.isEmpty()) {
        line.balanceCents = centsOf(*balance);
        if (!line.balanceCents)
            return refused(StatementField::Balance, shown(*balance));
    }
    line.summary = cellText(row, mapping[StatementField::Summary]).left(125);
    line.counterName = cellText(row, mapping[StatementField::CounterName]).left(125);
    line.counterAccount = cellText(row, mapping[StatementField::CounterAccount]).left(125);
    line.serial = cellText(row, mapping[StatementField::Serial]).left(125);
    read.outcome = RowRead::Line;
    return read;
}

}  // namespace

StatementLines ReadStatementLines(const StatementTable& table, const ColumnMapping& mapping)
{
    StatementLines result;
    if (!mapping.usable()) {
        result.error = mapping[StatementField::Date] < 0 && mapping.headerRow >= 0
                           ? QStringLiteral("没有指定交易日期所在的列，不能导入。")
                           : QStringLiteral("找不到金额（支出、收入或借方、贷方发生额）所在的列，这个文件不像是银行对帐单。");
        return result;
    }
    const QStringList headings = HeadingTexts(table, mapping.headerRow);
    RunningSums sinceTotal, sinceStart;
    for (int r = mapping.headerRow + 1; r < table.rows.size(); ++r) {
        const StatementRow& row = table.rows.at(r);
        const bool totalMark = hasTotalMark(row);
        if (totalMark && !ParseStatementDate(*cellAt(row, mapping[StatementField::Date])).isValid()) {
            ++result.totalRows;
            sinceTotal = {};
            continue;
        }
        const RowRead read = readRow(row, r, mapping, headings);
        if (read.outcome == RowRead::Refused) {
            result.lines.clear();
            result.error = QStringLiteral("对帐单第 %1 行的%2“%3”不是%4，不能导入。")
                               .arg(r + 1)
                               .arg(StatementFieldCaption(read.field), read.text,
                                    read.field == StatementField::Date ? QStringLiteral("日期") : QStringLiteral("金额"));
            return result;
        }
        if (read.outcome == RowRead::Passed)
            continue;
        if (totalMark && datedTotal(read.line, read.amounts, result.lines.isEmpty() ? nullptr : &result.lines.constLast(),
                                    sinceTotal, sinceStart)) {
            ++result.totalRows;
            sinceTotal = {};
            continue;
        }
        sinceTotal.add(read.amounts[0], read.amounts[1]);
        sinceStart.add(read.amounts[0], read.amounts[1]);
        result.lines << read.line;
    }
    if (result.lines.size() > 1 && result.lines.constFirst().date > result.lines.constLast().date)
        std::reverse(result.lines.begin(), result.lines.end());
    if (result.lines.isEmpty())
        result.error = QStringLiteral("对帐单里没有一笔交易（有日期和金额的行），没有可以导入的。");
    return result;
}

std::optional<BalanceBreak> FindBalanceBreak(const QVector<StatementLine>& lines)
{
    bool known = false;  // whether the line before carried a balance
    qint64 before = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const StatementLine& line = lines.at(i);
        if (!line.balanceCents) {
            known = false;
            continue;
        }
        if (known) {
            const qint64 expected = before + line.receivedCents - line.paidCents;
            if (expected != *line.balanceCents)
                return BalanceBreak{i, expected, *line.balanceCents};
        }
        known = true;
        before = *line.balanceCents;
    }
    return std::nullopt;
}

std::optional<StrayDate> FindStrayDate(const QVector<StatementLine>& lines, const QDate& operationDate)
{
    QMap<int, int> linesOfMonth;  // year * 12 + month - 1 -> lines
    for (const StatementLine& l : lines)
        ++linesOfMonth[l.date.year() * 12 + l.date.month() - 1];
    int bestFirst = 0, bestLast = -1, bestLines = 0;
    int runFirst = 0, runLast = 0, runLines = 0;
    auto endRun = [&] {
        if (runLines > bestLines) {
            bestFirst = runFirst;
            bestLast = runLast;
            bestLines = runLines;
        }
    };
    for (auto it = linesOfMonth.cbegin(); it != linesOfMonth.cend(); ++it) {
        // One month without a line (a quiet account's) does not break the run.
        if (runLines == 0 || it.key() > runLast + 2) {
            endRun();
            runFirst = it.key();
            runLines = 0;
        }
        runLast = it.key();
        runLines += it.value();
    }
    endRun();
    for (int i = 0; i < lines.size(); ++i) {
        const QDate& date = lines.at(i).date;
        const int month = date.year() * 12 + date.month() - 1;
        const bool late = operationDate.isValid() && date > operationDate;
        if (late || month < bestFirst || month > bestLast)
            return StrayDate{i, late, QDate(bestFirst / 12, bestFirst % 12 + 1, 1), QDate(bestLast / 12, bestLast % 12 + 1, 1)};
    }
    return std::nullopt;
}

ImportCount ImportStatementLines(const QString& unit, const QString& account, const QVector<StatementLine>& lines)
{
    ImportCount count;
    if (lines.isEmpty())
        return count;
    QDate first = lines.constFirst().date, last = first;
    for (const StatementLine& l : lines) {
        first = std::min(first, l.date);
        last = std::max(last, l.date);
    }
    BooksWrite write({{QStringLiteral("银行对帐单")}, unit, {account}, {}, {}});
    // One import of the account's statement at a time: a second one then
    // finds the first's lines there, and numbers after them.
    LockNumbering(QStringLiteral("银行对帐单/%1/%2").arg(unit, account));

    // What the account's statement already holds over the file's days, to be
    // found again: each stored line stands for one line of the file at most.
    QHash<QString, int> storedSerials;             // 流水号 -> stored lines
    QHash<QString, QStringList> keysOfSerial;      // 流水号 -> the keys of those lines
    QHash<QString, int> keysWithSerial, keysWithout;  // key -> stored lines with, without a 流水号
    {
        QSqlQuery q = PreparedQuery(QStringLiteral("select 日期, 收入, 支出, 余额, 流水号 from 银行对帐单 where 单位名称 = :unit"
                                              " and 科目名称 = :account and 日期 between :first and :last"));
        q.bindValue(QStringLiteral(":unit"), unit);
        q.bindValue(QStringLiteral(":account"), account);
        q.bindValue(QStringLiteral(":first"), first.toString(Qt::ISODate));
        q.bindValue(QStringLiteral(":last"), last.toString(Qt::ISODate));
        RunQuery(q);
        while (q.next()) {
            std::optional<qint64> balance;
            if (!q.value(3).isNull())
                balance = ToCents(q.value(3));
            const QString key = lineKey(q.value(0).toString(), ToCents(q.value(1)), ToCents(q.value(2)), balance);
            const QString serial = q.value(4).toString();
            if (serial.isEmpty()) {
                ++keysWithout[key];
            } else {
                ++keysWithSerial[key];
                ++storedSerials[serial];
                keysOfSerial[serial] << key;
            }
        }
    }
    auto take = [](QHash<QString, int>& counts, const QString& key) {
        auto it = counts.find(key);
        if (it == counts.end() || *it == 0)
            return false;
        --*it;
        return true;
    };
    // Which lines of the file are stored already: first those whose 流水号 is;
    // then those with a 流水号 that is not, by a stored line without one
    // (another 流水号 is another line); then those without, by any stored line.
    QVector<bool> stored(lines.size(), false);
    QVector<QString> keyOf(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const StatementLine& l = lines.at(i);
        keyOf[i] = lineKey(l.date.toString(Qt::ISODate), l.receivedCents, l.paidCents, l.balanceCents);
        if (!l.serial.isEmpty() && take(storedSerials, l.serial)) {
            stored[i] = true;
            take(keysWithSerial, keysOfSerial[l.serial].takeFirst());
        }
    }
    for (int i = 0; i < lines.size(); ++i)
        if (!stored[i] && !lines.at(i).serial.isEmpty())
            stored[i] = take(keysWithout, keyOf.at(i));
    for (int i = 0; i < lines.size(); ++i)
        if (!stored[i] && lines.at(i).serial.isEmpty())
            stored[i] = take(keysWithout, keyOf.at(i)) || take(keysWithSerial, keyOf.at(i));

    QMap<QPair<int, int>, int> nextLine;  // (year, month) -> 行号 of the next line
    QSqlQuery maxLine = PreparedQuery(QStringLiteral("select max(行号) from 银行对帐单 where 单位名称 = :unit"
                                                " and 科目名称 = :account and 年 = :year and 月 = :month"));
    QSqlQuery insert = PreparedQuery(QStringLiteral(
        "insert into 银行对帐单 (单位名称, 科目名称, 年, 月, 行号, 日期, 摘要, 收入, 支出, 余额, 对方户名, 对方帐号, 流水号)"
        " values (:unit, :account, :year, :month, :line, :date, :summary, :received, :paid, :balance, :name,"
        " :counter, :serial)"));
    for (int i = 0; i < lines.size(); ++i) {
        const StatementLine& l = lines.at(i);
        if (stored.at(i)) {
            ++count.skipped;
            continue;
        }
        const QString date = l.date.toString(Qt::ISODate);
        const QPair<int, int> month(l.date.year(), l.date.month());
        auto it = nextLine.find(month);
        if (it == nextLine.end()) {
            maxLine.bindValue(QStringLiteral(":unit"), unit);
            maxLine.bindValue(QStringLiteral(":account"), account);
            maxLine.bindValue(QStringLiteral(":year"), month.first);
            maxLine.bindValue(QStringLiteral(":month"), month.second);
            RunQuery(maxLine);
            it = nextLine.insert(month, maxLine.next() ? maxLine.value(0).toInt() + 1 : 1);
            maxLine.finish();
            count.months << month;
        }
        insert.bindValue(QStringLiteral(":unit"), unit);
        insert.bindValue(QStringLiteral(":account"), account);
        insert.bindValue(QStringLiteral(":year"), month.first);
        insert.bindValue(QStringLiteral(":month"), month.second);
        insert.bindValue(QStringLiteral(":line"), (*it)++);
        insert.bindValue(QStringLiteral(":date"), date);
        insert.bindValue(QStringLiteral(":summary"), l.summary);
        insert.bindValue(QStringLiteral(":received"), StoredAmount(FromCents(l.receivedCents)));
        insert.bindValue(QStringLiteral(":paid"), StoredAmount(FromCents(l.paidCents)));
        insert.bindValue(QStringLiteral(":balance"), storedOrNull(l.balanceCents));
        insert.bindValue(QStringLiteral(":name"), l.counterName);
        insert.bindValue(QStringLiteral(":counter"), l.counterAccount);
        insert.bindValue(QStringLiteral(":serial"), l.serial);
        RunQuery(insert);
        ++count.imported;
    }
    for (const auto& [year, month] : std::as_const(count.months))
        write.notice().months << BookMonth{year, month};
    write.commit();
    return count;
}

RememberedHeadings RememberedHeadingsOf(const QString& unit, const QString& account)
{
    QSqlQuery q = PreparedQuery(QStringLiteral("select 字段, 表头 from 对帐单格式 where 单位名称 = :unit and 科目名称 = :account"));
    q.bindValue(QStringLiteral(":unit"), unit);
    q.bindValue(QStringLiteral(":account"), account);
    RunQuery(q);
    RememberedHeadings headings;
    while (q.next())
        headings.insert(q.value(0).toString(), q.value(1).toString());
    return headings;
}

void RememberHeadings(const QString& unit, const QString& account, const StatementTable& table,
                      const ColumnMapping& mapping)
{
    const QStringList headings = HeadingTexts(table, mapping.headerRow);
    BooksWrite write({{QStringLiteral("对帐单格式")}, unit, {account}, {}, {}});
    QSqlQuery q = PreparedQuery(QStringLiteral("insert into 对帐单格式 (单位名称, 科目名称, 字段, 表头)"
                                          " values (:unit, :account, :field, :heading)"
                                          " on conflict (单位名称, 科目名称, 字段) do update set 表头 = excluded.表头"));
    for (int f = 0; f < kStatementFieldCount; ++f) {
        q.bindValue(QStringLiteral(":unit"), unit);
        q.bindValue(QStringLiteral(":account"), account);
        q.bindValue(QStringLiteral(":field"), StatementFieldKey(StatementField(f)));
        q.bindValue(QStringLiteral(":heading"), mapping.columns[f] >= 0 ? headings.value(mapping.columns[f]).left(125)
                                                                        : QString(QStringLiteral("")));
        RunQuery(q);
    }
    write.commit();
}
