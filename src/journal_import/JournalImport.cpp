#include "JournalImport.h"

#include "core/Announcements.h"
#include "core/BulkJournalLoad.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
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

// The usual titles of each field, best first. A title of one character
// counts only when the cell holds just that character (年, 月, 日, 号).
const QStringList& usualHeadings(JournalField f)
{
    static const QStringList lists[kJournalFieldCount] = {
        {QStringLiteral("日期"), QStringLiteral("记帐日期"), QStringLiteral("记账日期"), QStringLiteral("交易日期"),
         QStringLiteral("业务日期"), QStringLiteral("凭证日期"), QStringLiteral("入帐日期"), QStringLiteral("入账日期")},
        {QStringLiteral("年"), QStringLiteral("年份")},
        {QStringLiteral("月"), QStringLiteral("月份")},
        {QStringLiteral("日")},
        {QStringLiteral("凭证编号"), QStringLiteral("凭证号"), QStringLiteral("凭证字号"), QStringLiteral("凭证号数"),
         QStringLiteral("字号"), QStringLiteral("号"), QStringLiteral("凭证")},
        {QStringLiteral("摘要"), QStringLiteral("内容"), QStringLiteral("用途"), QStringLiteral("说明")},
        {QStringLiteral("借方"), QStringLiteral("收入"), QStringLiteral("借方金额"), QStringLiteral("收入金额"),
         QStringLiteral("借方发生额"), QStringLiteral("收款"), QStringLiteral("收入（借方）"), QStringLiteral("借方（收入）")},
        {QStringLiteral("贷方"), QStringLiteral("支出"), QStringLiteral("贷方金额"), QStringLiteral("支出金额"),
         QStringLiteral("贷方发生额"), QStringLiteral("付款"), QStringLiteral("支出（贷方）"), QStringLiteral("贷方（支出）")},
        {QStringLiteral("金额"), QStringLiteral("发生额"), QStringLiteral("交易金额")},
        {QStringLiteral("收支"), QStringLiteral("借贷"), QStringLiteral("借/贷"), QStringLiteral("收/支"),
         QStringLiteral("收支方向"), QStringLiteral("借贷方向"), QStringLiteral("收支类型")},
        {QStringLiteral("余额"), QStringLiteral("结余"), QStringLiteral("帐户余额"), QStringLiteral("账户余额")},
        {QStringLiteral("方向"), QStringLiteral("借或贷"), QStringLiteral("余额方向")},
        {QStringLiteral("凭证分类"), QStringLiteral("凭证类别")},
        {QStringLiteral("结算方式")},
        {QStringLiteral("备注")},
    };
    return lists[int(f)];
}

// "借方(元)" -> "借方"; " 日 期 " -> "日期"; brackets left in a title made full-width.
QString bareHeading(const QString& text)
{
    return BareHeading(text).replace(QLatin1Char('('), QChar(0xFF08)).replace(QLatin1Char(')'), QChar(0xFF09));
}

QString cellText(const StatementRow& row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column).text.trimmed() : QString();
}

const StatementCell& cellAt(const StatementRow& row, int column)
{
    static const StatementCell empty;
    return column >= 0 && column < row.size() ? row.at(column) : empty;
}

bool cellEmpty(const StatementCell& cell) { return !cell.isNumber && cell.text.trimmed().isEmpty(); }

// Places the fields named in `row` into `m`, leaving placed fields and
// taken columns alone; returns how many it placed.
int placeFields(const StatementRow& row, const RememberedHeadings& remembered, JournalMapping& m)
{
    QStringList bare;
    for (const StatementCell& c : row)
        bare << (c.isNumber ? QString() : bareHeading(c.text));
    QSet<int> taken;
    for (int f = 0; f < kJournalFieldCount; ++f)
        if (m.columns[f] >= 0)
            taken.insert(m.columns[f]);
    int placed = 0;
    auto place = [&](int f, int column) {
        m.columns[f] = column;
        taken.insert(column);
        ++placed;
    };
    for (int f = 0; f < kJournalFieldCount; ++f) {
        const auto it = remembered.find(JournalFieldKey(JournalField(f)));
        if (m.columns[f] >= 0 || it == remembered.end() || it->isEmpty())
            continue;
        const int column = bare.indexOf(bareHeading(*it));
        if (column >= 0 && !taken.contains(column))
            place(f, column);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f < kJournalFieldCount; ++f) {
            const auto left = remembered.find(JournalFieldKey(JournalField(f)));
            if (m.columns[f] >= 0 || (left != remembered.end() && left->isEmpty()))
                continue;
            for (const QString& usual : usualHeadings(JournalField(f))) {
                if (pass == 1 && usual.size() < 2)
                    continue;
                int found = -1;
                for (int c = 0; c < bare.size() && found < 0; ++c)
                    if (!taken.contains(c) && !bare.at(c).isEmpty()
                        && (pass == 0 ? bare.at(c) == usual : bare.at(c).contains(usual)))
                        found = c;
                if (found >= 0) {
                    place(f, found);
                    break;
                }
            }
        }
    }
    return placed;
}

// "2024年", "2024年度", "２０２４ 年" in the title rows.
int yearInTitle(const StatementTable& table, int lastRow)
{
    static const QRegularExpression year(QStringLiteral("((?:19|20)[0-9]{2})\\s*年"));
    for (int r = 0; r <= lastRow && r < table.rows.size(); ++r)
        for (const StatementCell& c : table.rows.at(r)) {
            if (c.isNumber)
                continue;
            const QRegularExpressionMatch m = year.match(c.text);
            if (m.hasMatch())
                return m.captured(1).toInt();
        }
    return 0;
}

// What a row of a paper-style template is, by the words of its 摘要 (or of
// any of its cells when it has no 摘要 column).
enum class RowMark { None, Opening, CarriedIn, CarriedOut, MonthTotal, YearTotal, Total };

RowMark markOf(const QString& text)
{
    const QString t = bareHeading(text);
    if (t.isEmpty())
        return RowMark::None;
    static const QStringList opening = {QStringLiteral("上年结转"), QStringLiteral("期初余额"), QStringLiteral("年初余额"),
                                        QStringLiteral("上月结转"), QStringLiteral("上期结转"), QStringLiteral("结转上年"),
                                        QStringLiteral("上年余额"), QStringLiteral("期初")};
    for (const QString& w : opening)
        if (t.startsWith(w))
            return RowMark::Opening;
    if (t.startsWith(QStringLiteral("承前页")) || t.startsWith(QStringLiteral("承上页")))
        return RowMark::CarriedIn;
    if (t.startsWith(QStringLiteral("过次页")) || t.startsWith(QStringLiteral("转下页")))
        return RowMark::CarriedOut;
    if (t.startsWith(QStringLiteral("本月合计")) || t.startsWith(QStringLiteral("本月小计"))
        || t.startsWith(QStringLiteral("本月发生额")) || t.startsWith(QStringLiteral("本月累计")))
        return RowMark::MonthTotal;
    if (t.startsWith(QStringLiteral("本年累计")) || t.startsWith(QStringLiteral("本年合计")))
        return RowMark::YearTotal;
    static const QStringList totals = {QStringLiteral("合计"), QStringLiteral("总计"), QStringLiteral("小计"),
                                       QStringLiteral("累计"), QStringLiteral("本页合计"), QStringLiteral("本期合计")};
    for (const QString& w : totals)
        if (t.startsWith(w))
            return RowMark::Total;
    return RowMark::None;
}

std::optional<qint64> numberCents(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e13)
        return std::nullopt;
    return ToCents(value);
}

std::optional<qint64> centsOf(const StatementCell& cell)
{
    return cell.isNumber ? numberCents(cell.number) : ParseAmountCents(cell.text);
}

QString shown(const StatementCell& cell) { return cell.isNumber ? ShownNumber(cell.number) : cell.text.trimmed(); }

// The number of a 凭证字号: its last run of digits ("银付-12", "记12", "12").
int voucherNumber(const StatementCell& cell)
{
    if (cell.isNumber)
        return cell.number >= 1 && cell.number < 1e6 && cell.number == std::floor(cell.number) ? int(cell.number) : 0;
    static const QRegularExpression digits(QStringLiteral("([0-9]{1,6})\\D*$"));
    const QRegularExpressionMatch m = digits.match(cell.text.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A whole number cell (年, 月, 日); 0 when it is none.
int wholeNumber(const StatementCell& cell)
{
    if (cell.isNumber)
        return cell.number >= 0 && cell.number < 1e5 && cell.number == std::floor(cell.number) ? int(cell.number) : -1;
    QString t = cell.text.trimmed();
    for (const QChar c : {QChar(0x5E74), QChar(0x6708), QChar(0x65E5)})  // 年 月 日
        if (t.endsWith(c))
            t.chop(1);
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : -1;
}

// The receipts and payments of the lines since a point of the file.
struct Sums {
    qint64 debit = 0, credit = 0;
    void add(qint64 d, qint64 c) { debit += d, credit += c; }
    bool equal(qint64 d, qint64 c) const { return debit == d && credit == c; }
};

QString money(qint64 cents) { return FormatCents(QStringLiteral("#,###,###,###0.00"), cents); }

QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

// The journal's limits of its texts (the schema's checks).
constexpr int kSummaryMost = 125, kRemarkMost = 125, kNameMost = 112;

}  // namespace

QString JournalFieldCaption(JournalField field)
{
    static const char* const captions[kJournalFieldCount] = {
        "日期", "年", "月", "日", "凭证编号", "摘要", "借方（收入）", "贷方（支出）", "金额",
        "借/贷或收/支", "余额", "方向", "凭证分类", "结算方式", "备注"};
    return QString::fromUtf8(captions[int(field)]);
}

QString JournalFieldKey(JournalField field)
{
    static const char* const keys[kJournalFieldCount] = {
        "日记帐:日期", "日记帐:年", "日记帐:月", "日记帐:日", "日记帐:凭证编号", "日记帐:摘要", "日记帐:借方",
        "日记帐:贷方", "日记帐:金额", "日记帐:收支", "日记帐:余额", "日记帐:方向", "日记帐:凭证分类",
        "日记帐:结算方式", "日记帐:备注"};
    return QString::fromUtf8(keys[int(field)]);
}

bool JournalMapping::hasDate() const
{
    return (*this)[JournalField::Date] >= 0 || ((*this)[JournalField::Month] >= 0 && (*this)[JournalField::Day] >= 0);
}

bool JournalMapping::hasAmounts() const
{
    return (*this)[JournalField::Debit] >= 0 || (*this)[JournalField::Credit] >= 0 || (*this)[JournalField::Amount] >= 0;
}

QString JournalMapping::missing() const
{
    if (headerRow < 0 || !hasAmounts())
        return QStringLiteral("找不到借方、贷方（收入、支出）或金额所在的列，这个文件不像是日记帐。");
    if (!hasDate())
        return QStringLiteral("没有指定日期所在的列（或月、日两列），不能导入。");
    if ((*this)[JournalField::Date] < 0 && (*this)[JournalField::Year] < 0 && titleYear == 0)
        return QStringLiteral("文件里没有年份，请指定年所在的列或输入年份。");
    return {};
}

JournalMapping GuessJournalMapping(const StatementTable& table, const RememberedHeadings& remembered)
{
    JournalMapping best;
    int bestNamed = 0;
    bool bestUsable = false;
    for (int r = 0; r < table.rows.size() && r < 30; ++r) {
        JournalMapping m;
        m.headerRow = r;
        m.firstDataRow = r + 1;
        int named = placeFields(table.rows.at(r), remembered, m);
        // A second title row under the first (月 | 日 under "2024年", 字 | 号 under 凭证).
        if (r + 1 < table.rows.size()) {
            JournalMapping under = m;
            const int more = placeFields(table.rows.at(r + 1), remembered, under);
            const StatementRow& next = table.rows.at(r + 1);
            bool anyAmount = false;
            for (const StatementCell& c : next)
                anyAmount = anyAmount || c.isNumber || (!c.text.isEmpty() && c.text.at(0).isDigit());
            if (more > 0 && !anyAmount) {
                m = under;
                m.firstDataRow = r + 2;
                named += more;
            }
        }
        const bool usable = m.hasDate() && m.hasAmounts();
        if ((usable && !bestUsable) || (usable == bestUsable && named > bestNamed)) {
            best = m;
            bestNamed = named;
            bestUsable = usable;
        }
    }
    if (best.headerRow >= 0)
        best.titleYear = yearInTitle(table, best.firstDataRow - 1);
    return best;
}

JournalLines ReadJournalTable(const StatementTable& table, const JournalMapping& mapping)
{
    JournalLines result;
    const QString missing = mapping.missing();
    if (!missing.isEmpty()) {
        result.problems.push_back({0, -1, JournalProblemKind::NoEntries, missing, true});
        return result;
    }
    auto problem = [&](int row, JournalField f, JournalProblemKind kind, const QString& text, bool blocking = true) {
        result.problems.push_back({row + 1, f == JournalField(-1) ? -1 : mapping[f], kind, text, blocking});
    };
    const int dateColumn = mapping[JournalField::Date];
    const QString dateHeading = cellText(table.rows.value(mapping.headerRow), dateColumn);

    // Sums for the total rows: the month's lines, the year's (with what an
    // opening row carried), the page's since the last 过次页 or 承前页, and
    // the last 过次页's own.
    Sums month, year, page;
    std::optional<Sums> carriedOut;
    Sums carried;  // what an opening 承前页 carried in
    int sumsYear = 0, sumsMonth = 0;
    qint64 running = 0;  // in file order, for the file's 余额
    bool runningKnown = false;
    int lastYear = mapping.titleYear, lastMonth = 0;
    QHash<QString, int> seen;  // a line's identity -> its line

    for (int r = std::max(0, mapping.firstDataRow); r < table.rows.size(); ++r) {
        const StatementRow& row = table.rows.at(r);
        if (row.heldCells() == 0)
            continue;
        const QString summary = cellText(row, mapping[JournalField::Summary]);
        RowMark mark = markOf(summary);
        if (mark == RowMark::None && mapping[JournalField::Summary] < 0)
            for (const StatementCell& c : row)
                if (!c.isNumber && (mark = markOf(c.text)) != RowMark::None)
                    break;
        // The title repeated on a later page.
        if (dateColumn >= 0 && !dateHeading.isEmpty() && cellText(row, dateColumn) == dateHeading)
            continue;

        // The amounts: debit and credit, however the file writes them.
        bool unreadable = false;
        qint64 debit = 0, credit = 0;
        bool anyAmount = false;
        auto amount = [&](JournalField f, qint64* into) {
            const StatementCell& cell = cellAt(row, mapping[f]);
            if (cellEmpty(cell))
                return;
            const std::optional<qint64> cents = centsOf(cell);
            if (!cents) {
                problem(r, f, JournalProblemKind::Amount,
                        QStringLiteral("%1“%2”不是金额").arg(JournalFieldCaption(f), shown(cell)));
                unreadable = true;
                return;
            }
            *into = *cents;
            anyAmount = anyAmount || *cents != 0;
        };
        if (mapping[JournalField::Debit] >= 0 || mapping[JournalField::Credit] >= 0) {
            amount(JournalField::Debit, &debit);
            amount(JournalField::Credit, &credit);
        } else {
            qint64 signedCents = 0;
            amount(JournalField::Amount, &signedCents);
            if (mapping[JournalField::Side] >= 0 && signedCents != 0) {
                const QString side = cellText(row, mapping[JournalField::Side]);
                if (side.contains(QStringLiteral("借")) || side.contains(QStringLiteral("收")))
                    debit = signedCents;
                else if (side.contains(QStringLiteral("贷")) || side.contains(QStringLiteral("支")))
                    credit = signedCents;
                else {
                    problem(r, JournalField::Side, JournalProblemKind::Amount,
                            QStringLiteral("“%1”既不是借、贷，也不是收、支").arg(side));
                    unreadable = true;
                }
            } else if (signedCents > 0) {
                debit = signedCents;
            } else {
                credit = -signedCents;
            }
        }

        // The file's balance, signed by its direction.
        std::optional<qint64> balance;
        const StatementCell& balanceCell = cellAt(row, mapping[JournalField::Balance]);
        if (!cellEmpty(balanceCell)) {
            balance = centsOf(balanceCell);
            if (!balance) {
                problem(r, JournalField::Balance, JournalProblemKind::Amount,
                        QStringLiteral("余额“%1”不是金额").arg(shown(balanceCell)));
                unreadable = true;
            } else {
                const QString direction = cellText(row, mapping[JournalField::Direction]);
                if (direction.contains(QStringLiteral("贷")))
                    *balance = -*balance;
                else if (direction.contains(QStringLiteral("平")))
                    *balance = 0;
            }
        } else if (cellText(row, mapping[JournalField::Direction]).contains(QStringLiteral("平"))) {
            balance = 0;
        }

        // The date: one cell, or 年 / 月 / 日 (a month written only where it changes).
        QDate date;
        bool dateWritten = false;
        JournalField dateField = JournalField::Date;
        if (dateColumn >= 0) {
            const StatementCell& cell = cellAt(row, dateColumn);
            dateWritten = !cellEmpty(cell);
            date = ParseStatementDate(cell);
        } else {
            const int y = wholeNumber(cellAt(row, mapping[JournalField::Year]));
            const int m = wholeNumber(cellAt(row, mapping[JournalField::Month]));
            const int d = wholeNumber(cellAt(row, mapping[JournalField::Day]));
            dateWritten = d != 0;
            dateField = d < 0 ? JournalField::Day : m < 0 ? JournalField::Month : JournalField::Year;
            if (dateWritten && y >= 0 && m >= 0 && d > 0) {
                const int year = y > 0 ? y : lastYear;
                const int month = m > 0 ? m : lastMonth;
                date = QDate(year, month, d);
                if (date.isValid()) {
                    lastYear = year;
                    lastMonth = month;
                }
                dateField = m > 0 || lastMonth == 0 ? JournalField::Day : JournalField::Month;
            }
        }
        if (date.isValid() && (date.year() < 1900 || date.year() > 9999))
            date = {};

        auto checkBalance = [&](qint64 computed) {
            if (balance && *balance != computed)
                problem(r, JournalField::Balance, JournalProblemKind::Balance,
                        QStringLiteral("文件的余额是 %1，算出的余额是 %2").arg(money(*balance), money(computed)));
        };

        // The opening row: the first with a balance (上年结转, 期初余额, 承前页
        // on the first line), with or without the amounts the book carried.
        const bool beforeEntries = result.entries.isEmpty() && !result.openingCents;
        if (beforeEntries && !unreadable
            && (mark == RowMark::Opening || mark == RowMark::CarriedIn || (balance && !anyAmount && mark == RowMark::None))) {
            result.openingCents = balance ? *balance : debit - credit;
            result.openingLine = r + 1;
            running = *result.openingCents;
            runningKnown = true;
            // 承前页 carries the sums of the pages before (the month's or the
            // year's, as the book keeps them): the totals below count them.
            if (mark == RowMark::CarriedIn && anyAmount) {
                carried = Sums{debit, credit};
                month.add(debit, credit);
                year.add(debit, credit);
                if (date.isValid()) {
                    sumsYear = date.year();
                    sumsMonth = date.year() * 100 + date.month();
                }
            }
            continue;
        }
        if (unreadable)
            continue;

        // A total row: by its words, or by what it is (no date, amounts that
        // are the sums of the lines it closes). Its amounts are checked.
        const bool named = mark != RowMark::None && mark != RowMark::Opening;
        const bool unnamedTotal = !named && !dateWritten && anyAmount
                                  && (month.equal(debit, credit) || year.equal(debit, credit) || page.equal(debit, credit));
        if (named || unnamedTotal || (mark == RowMark::Opening && !beforeEntries)) {
            ++result.totalRows;
            bool adds = true;
            if (anyAmount) {
                const auto less = [](const Sums& s, const Sums& c) { return Sums{s.debit - c.debit, s.credit - c.credit}; };
                switch (mark) {
                case RowMark::MonthTotal:
                    adds = month.equal(debit, credit) || less(month, carried).equal(debit, credit);
                    break;
                case RowMark::YearTotal:
                    adds = year.equal(debit, credit) || less(year, carried).equal(debit, credit);
                    break;
                case RowMark::CarriedIn:
                    adds = (carriedOut && carriedOut->equal(debit, credit)) || month.equal(debit, credit)
                           || year.equal(debit, credit);
                    break;
                default:
                    adds = month.equal(debit, credit) || year.equal(debit, credit) || page.equal(debit, credit)
                           || (carriedOut && carriedOut->equal(debit, credit));
                }
            }
            if (!adds)
                problem(r, JournalField::Summary, JournalProblemKind::Total,
                        QStringLiteral("“%1”的借方 %2、贷方 %3 与所合计的行不符（本月 %4、%5；本年 %6、%7）")
                            .arg(summary.isEmpty() ? QStringLiteral("合计") : summary, money(debit), money(credit),
                                 money(month.debit), money(month.credit), money(year.debit), money(year.credit)));
            if (runningKnown)
                checkBalance(running);
            if (mark == RowMark::CarriedOut)
                carriedOut = Sums{debit, credit};
            if (mark == RowMark::CarriedOut || mark == RowMark::CarriedIn)
                page = {};
            continue;
        }

        if (!dateWritten && !anyAmount)
            continue;  // a title, a note, an empty line of the template
        if (!date.isValid()) {
            const StatementCell& cell = cellAt(row, mapping[dateField]);
            problem(r, dateField, JournalProblemKind::Date,
                    dateWritten ? QStringLiteral("“%1”不是日期").arg(shown(cell)) : QStringLiteral("这一行有金额却没有日期"));
            continue;
        }
        if (!anyAmount) {
            problem(r, JournalField(-1), JournalProblemKind::Amount, QStringLiteral("这一行没有金额，不导入"), false);
            continue;
        }
        if (debit != 0 && credit != 0) {
            problem(r, JournalField::Credit, JournalProblemKind::BothSides, QStringLiteral("借方和贷方都有金额"));
            continue;
        }

        ImportedEntry e;
        e.line = r + 1;
        e.date = date;
        e.fileVoucher = voucherNumber(cellAt(row, mapping[JournalField::Voucher]));
        e.summary = summary;
        e.category = cellText(row, mapping[JournalField::Category]);
        e.method = cellText(row, mapping[JournalField::Method]);
        e.remark = cellText(row, mapping[JournalField::Remark]);
        e.debitCents = debit;
        e.creditCents = credit;
        const struct {
            JournalField field;
            const QString& text;
            int most;
        } texts[] = {{JournalField::Summary, e.summary, kSummaryMost},
                     {JournalField::Category, e.category, kNameMost},
                     {JournalField::Method, e.method, kNameMost},
                     {JournalField::Remark, e.remark, kRemarkMost}};
        for (const auto& t : texts)
            if (t.text.size() > t.most)
                problem(r, t.field, JournalProblemKind::TooLong,
                        QStringLiteral("%1有 %2 个字，日记帐最多存 %3 个字")
                            .arg(JournalFieldCaption(t.field)).arg(t.text.size()).arg(t.most));

        const QString identity = QStringLiteral("%1|%2|%3|%4|%5")
                                      .arg(date.toString(Qt::ISODate), cellText(row, mapping[JournalField::Voucher]),
                                           summary)
                                      .arg(debit)
                                      .arg(credit);
        const auto again = seen.constFind(identity);
        if (again != seen.constEnd())
            problem(r, JournalField(-1), JournalProblemKind::Duplicate,
                    QStringLiteral("与第 %1 行完全相同，请确认不是重复").arg(*again), false);
        else
            seen.insert(identity, r + 1);

        if (date.year() != sumsYear) {
            if (sumsYear != 0) {
                year = {};
                carried = {};
            }
            sumsYear = date.year();
        }
        if (date.year() * 100 + date.month() != sumsMonth) {
            if (sumsMonth != 0) {
                month = {};
                carried = {};
            }
            sumsMonth = date.year() * 100 + date.month();
        }
        month.add(debit, credit);
        year.add(debit, credit);
        page.add(debit, credit);
        running += debit - credit;
        runningKnown = true;
        checkBalance(running);
        result.entries.push_back(std::move(e));
    }
    if (result.entries.isEmpty() && result.problems.isEmpty())
        result.problems.push_back({0, -1, JournalProblemKind::NoEntries,
                                   QStringLiteral("文件里没有可以导入的凭证。"), true});
    return result;
}

bool JournalPlan::blocked() const
{
    return std::any_of(problems.begin(), problems.end(), [](const JournalProblem& p) { return p.blocking; });
}

JournalPlan PlanJournalImport(const JournalLines& lines, const AccountState& book)
{
    JournalPlan plan;
    plan.problems = lines.problems;
    plan.book = book;
    plan.openingCents = lines.openingCents;
    plan.totalRows = lines.totalRows;
    plan.entries = lines.entries;
    // Date order, and within a day the file's order.
    std::stable_sort(plan.entries.begin(), plan.entries.end(),
                     [](const ImportedEntry& a, const ImportedEntry& b) { return a.date < b.date; });
    if (plan.entries.isEmpty())
        return plan;
    auto problem = [&](int line, JournalProblemKind kind, const QString& text) {
        plan.problems.push_back({line, -1, kind, text, true});
    };

    const ImportedEntry& first = plan.entries.first();
    qint64 balance = 0;
    if (book.lastDate) {
        plan.appends = true;
        balance = book.balanceCents;
        if (first.date < *book.lastDate)
            problem(first.line, JournalProblemKind::FilledMonth,
                    QStringLiteral("本帐户最后一笔凭证是 %1 的，导入只能接在它之后，文件却从 %2 开始")
                        .arg(book.lastDate->toString(QStringLiteral("yyyy年M月d日")),
                             first.date.toString(QStringLiteral("yyyy年M月d日"))));
        if (lines.openingCents && *lines.openingCents != book.balanceCents)
            problem(lines.openingLine, JournalProblemKind::Opening,
                    QStringLiteral("文件的期初余额是 %1，本帐户现有余额是 %2")
                        .arg(money(*lines.openingCents), money(book.balanceCents)));
    } else if (lines.openingCents && *lines.openingCents != 0) {
        ImportedEntry opening;
        opening.line = lines.openingLine;
        opening.date = QDate(first.date.year(), first.date.month(), 1);
        opening.summary = QStringLiteral("期初余额");
        if (*lines.openingCents > 0)
            opening.debitCents = *lines.openingCents;
        else
            opening.creditCents = -*lines.openingCents;
        plan.openingEntry = opening;
        balance = *lines.openingCents;
        if (balance < 0)
            problem(lines.openingLine, JournalProblemKind::Negative,
                    QStringLiteral("期初余额 %1 是负数，日记帐的余额不能小于零").arg(money(balance)));
    }
    for (const auto& [y, m] : book.filledMonths)
        if (!(plan.appends && y == book.lastYear && m == book.lastMonth)) {
            const auto it = std::find_if(plan.entries.begin(), plan.entries.end(), [&](const ImportedEntry& e) {
                return e.date.year() == y && e.date.month() == m;
            });
            problem(it == plan.entries.end() ? 0 : it->line, JournalProblemKind::FilledMonth,
                    QStringLiteral("本帐户 %1年%2月已有凭证，这个月不能导入").arg(y).arg(m));
        }
    for (const auto& [y, m] : book.closedMonths) {
        const auto it = std::find_if(plan.entries.begin(), plan.entries.end(), [&](const ImportedEntry& e) {
            return e.date.year() == y && e.date.month() == m;
        });
        problem(it == plan.entries.end() ? 0 : it->line, JournalProblemKind::ClosedMonth,
                QStringLiteral("%1年%2月已结帐，不能导入").arg(y).arg(m));
    }

    // Voucher numbers: the file's when they run 1..n in each month (after
    // the opening entry in its month), otherwise anew in the order written.
    // A month the account already has entries in continues its numbers.
    auto monthOf = [](const QDate& d) { return d.year() * 100 + d.month(); };
    plan.numbersKept = true;
    {
        int current = 0, expected = 0;
        for (const ImportedEntry& e : std::as_const(plan.entries)) {
            if (monthOf(e.date) != current) {
                current = monthOf(e.date);
                expected = 1;
            }
            if (e.fileVoucher != expected++) {
                plan.numbersKept = false;
                break;
            }
        }
    }
    {
        int current = 0, next = 1;
        if (plan.openingEntry)
            plan.openingEntry->voucher = 1;
        for (ImportedEntry& e : plan.entries) {
            if (monthOf(e.date) != current) {
                current = monthOf(e.date);
                next = 1;
                if (plan.openingEntry && monthOf(plan.openingEntry->date) == current)
                    next = 2;
                if (plan.appends && current == book.lastYear * 100 + book.lastMonth) {
                    next = book.lastVoucher + 1;
                    plan.numbersKept = false;  // the month's numbers go on from the account's last
                }
            }
            e.voucher = next++;
        }
    }

    // The months, and the balance at every position in the order written.
    bool negativeShown = false;
    auto addToMonth = [&](const ImportedEntry& e) {
        if (plan.months.isEmpty() || plan.months.last().year != e.date.year() || plan.months.last().month != e.date.month())
            plan.months.push_back({e.date.year(), e.date.month(), 0, 0, 0, 0});
        PlannedMonth& m = plan.months.last();
        ++m.entries;
        m.receiptsCents += e.debitCents;
        m.paymentsCents += e.creditCents;
    };
    if (plan.openingEntry)
        addToMonth(*plan.openingEntry);
    for (const ImportedEntry& e : std::as_const(plan.entries)) {
        addToMonth(e);
        balance += e.debitCents - e.creditCents;
        plan.months.last().endBalanceCents = balance;
        if (balance < 0 && !negativeShown) {
            negativeShown = true;  // the first: the later ones follow from it
            problem(e.line, JournalProblemKind::Negative,
                    QStringLiteral("按日期排好后，余额在这一笔之后是 %1，日记帐的余额不能小于零").arg(money(balance)));
        }
    }
    if (plan.openingEntry && plan.months.first().entries == 1)
        plan.months.first().endBalanceCents = *lines.openingCents;
    std::stable_sort(plan.problems.begin(), plan.problems.end(),
                     [](const JournalProblem& a, const JournalProblem& b) { return a.line < b.line; });
    return plan;
}

QString PlanSummary(const JournalPlan& plan)
{
    QStringList parts;
    int count = int(plan.entries.size()) + (plan.openingEntry ? 1 : 0);
    parts << QStringLiteral("共 %1 笔凭证，%2 个月").arg(count).arg(plan.months.size());
    if (plan.openingCents)
        parts << QStringLiteral("期初余额 %1").arg(money(*plan.openingCents));
    if (plan.totalRows > 0)
        parts << QStringLiteral("合计、累计、过次页、承前页 %1 行已核对，不导入").arg(plan.totalRows);
    if (plan.appends)
        parts << QStringLiteral("接在本帐户最后一笔凭证（%1）之后")
                     .arg(plan.book.lastDate ? plan.book.lastDate->toString(QStringLiteral("yyyy年M月d日")) : QString());
    parts << (plan.numbersKept ? QStringLiteral("凭证编号沿用文件里的编号")
                               : QStringLiteral("文件里的凭证编号不是每月从 1 起连续的，按日期重新编号"));
    if (plan.openingEntry && plan.numbersKept)
        parts.last() += QStringLiteral("（第一个月的期初余额为 1 号，其后顺延）");
    return parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

QString ProblemText(const JournalProblem& p)
{
    QString where;
    if (p.line > 0)
        where = p.column >= 0 ? QStringLiteral("第 %1 行 %2 列：").arg(p.line).arg(columnName(p.column))
                              : QStringLiteral("第 %1 行：").arg(p.line);
    return where + p.text;
}

AccountState ReadBookState(const QString& unit, const QString& account, const QVector<ImportedEntry>& entries)
{
    AccountState state;
    state.balanceCents = AccountBalanceCents(unit, account);
    QSqlQuery last = RunQuery(QStringLiteral("select 年, 月, 凭证编号, 日, 日期 from 日记帐"
                                             " where 单位名称 = ? and 科目名称 = ?"
                                             " order by 年 desc, 月 desc, 凭证编号 desc limit 1"),
                              {unit, account});
    if (last.next()) {
        state.lastYear = last.value(0).toInt();
        state.lastMonth = last.value(1).toInt();
        state.lastVoucher = last.value(2).toInt();
        QDate date = QDate::fromString(last.value(4).toString(), Qt::ISODate);
        if (!date.isValid())
            date = QDate(state.lastYear, state.lastMonth, std::max(1, last.value(3).toInt()));
        if (!date.isValid())
            date = QDate(state.lastYear, state.lastMonth, 1);
        state.lastDate = date;
    }
    QVector<QPair<int, int>> months;
    for (const ImportedEntry& e : entries) {
        const QPair<int, int> m{e.date.year(), e.date.month()};
        if (months.isEmpty() || months.last() != m)
            if (!months.contains(m))
                months.push_back(m);
    }
    std::sort(months.begin(), months.end());
    for (const auto& m : std::as_const(months)) {
        QSqlQuery filled = RunQuery(QStringLiteral("select exists (select 1 from 日记帐 where 单位名称 = ? and 科目名称 = ?"
                                                   " and 年 = ? and 月 = ?),"
                                                   " exists (select 1 from 日记帐 where 年 = ? and 月 = ? and 结帐 = 1)"),
                                    {unit, account, m.first, m.second, m.first, m.second});
        filled.next();
        if (filled.value(0).toBool())
            state.filledMonths.push_back(m);
        if (filled.value(1).toBool())
            state.closedMonths.push_back(m);
    }
    return state;
}

int WriteJournalImport(const QString& unit, const QString& account, const JournalPlan& plan, const QString& operatorName)
{
    if (plan.blocked())
        throw DbError(QStringLiteral("文件里还有问题，没有导入。"));
    QVector<ImportedEntry> rows;
    rows.reserve(plan.entries.size() + 1);
    if (plan.openingEntry)
        rows.push_back(*plan.openingEntry);
    rows += plan.entries;
    BooksWritten notice{{QStringLiteral("日记帐")}, unit, {account}, {}, {}};
    for (const ImportedEntry& e : std::as_const(rows)) {
        const BookMonth month{e.date.year(), e.date.month()};
        if (!notice.months.contains(month))
            notice.months << month;
    }
    RetriedOnDeadlock([&] {
        BooksWrite write(notice);
        LockAccounts(unit, {account});
        RefuseUnlistedAccounts(unit, {account});
        // What the preview was made on, read again under the lock.
        if (ReadBookState(unit, account, plan.entries) != plan.book)
            throw DbError(QStringLiteral("另一位出纳刚刚改动了这个帐户的日记帐，这次没有导入。请重新导入，看过新的预览再导入。"));
        {
            BulkJournalLoad bulk(DataModule1->ADOC);
            QSqlQuery insert = PreparedQuery(QStringLiteral(
                "insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 凭证分类, 结算方式, 操作员, 备注,"
                " 单位名称, 科目名称, 结帐, 年, 日期) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"));
            qint64 balance = plan.appends ? plan.book.balanceCents : 0;
            const QString empty = QStringLiteral("");
            auto text = [&](const QString& s) { return s.isNull() ? empty : s; };
            for (const ImportedEntry& e : std::as_const(rows)) {
                balance += e.debitCents - e.creditCents;
                if (balance < 0)
                    throw NegativeBalance();
                const QVariant values[] = {e.date.month(),
                                           e.date.day(),
                                           e.voucher,
                                           text(e.summary),
                                           StoredAmount(FromCents(e.debitCents)),
                                           StoredAmount(FromCents(e.creditCents)),
                                           DirectionFor(balance),
                                           text(e.category),
                                           text(e.method),
                                           text(operatorName),
                                           text(e.remark),
                                           unit,
                                           account,
                                           e.date.year(),
                                           e.date.toString(Qt::ISODate)};
                for (int i = 0; i < int(std::size(values)); ++i)
                    insert.bindValue(i, values[i]);
                RunQuery(insert);
            }
            bulk.finish();
        }
        write.commit();
    });
    return int(rows.size());
}

RememberedHeadings RememberedJournalHeadings(const QString& unit, const QString& account)
{
    QSqlQuery q = RunQuery(QStringLiteral("select 字段, 表头 from 对帐单格式 where 单位名称 = ? and 科目名称 = ?"),
                           {unit, account});
    RememberedHeadings headings;
    const QString prefix = JournalFieldKey(JournalField::Date).section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
    while (q.next())
        if (q.value(0).toString().startsWith(prefix))
            headings.insert(q.value(0).toString(), q.value(1).toString());
    return headings;
}

void RememberJournalHeadings(const QString& unit, const QString& account, const StatementTable& table,
                             const JournalMapping& mapping)
{
    const QStringList titles = HeadingTexts(table, mapping.headerRow);
    const QStringList under = HeadingTexts(table, mapping.firstDataRow - 1);
    BooksWrite write({{QStringLiteral("对帐单格式")}, unit, {account}, {}, {}});
    QSqlQuery q = PreparedQuery(QStringLiteral("insert into 对帐单格式 (单位名称, 科目名称, 字段, 表头) values (?, ?, ?, ?)"
                                               " on conflict (单位名称, 科目名称, 字段) do update set 表头 = excluded.表头"));
    for (int f = 0; f < kJournalFieldCount; ++f) {
        const int c = mapping.columns[f];
        QString heading = QStringLiteral("");  // a field left out: remembered as left out
        if (c >= 0) {
            heading = under.value(c).trimmed();
            if (heading.isEmpty() || mapping.firstDataRow - 1 == mapping.headerRow)
                heading = titles.value(c).trimmed();
            if (heading.isEmpty())
                heading = titles.value(c).trimmed();
        }
        q.bindValue(0, unit);
        q.bindValue(1, account);
        q.bindValue(2, JournalFieldKey(JournalField(f)));
        q.bindValue(3, heading.isEmpty() ? QStringLiteral("") : heading.left(125));
        RunQuery(q);
    }
    write.commit();
}
