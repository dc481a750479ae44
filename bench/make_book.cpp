// Writes a large, realistic book for the benchmarks: 10 units (or --units)
// with ten accounts each, ten years of entries (2015-01 to 2024-12) written day by day
// across all accounts, as a real book grows, so that one account's rows lie
// scattered over the file's pages. Voucher numbers are counted per account
// and month from 1; no running balance falls below zero.
//
// One account, 单位01/工行, gets a fixed number of entries; the other accounts
// share the rest. Its history ends with June 2024, the month worked in when
// the benchmark measures "at the end". June 2024 and June 2019 (the month
// worked in "in the middle", with five years of later months to check) hold
// 40 entries each (or --worked), dated up to the 15th; its other months share
// the remaining entries. 单位01/现金, the tab the benchmark switches to, also
// holds 40 entries in each of those two months, whatever the size of the
// book. Every month before June 2024 is closed except June 2019, which the
// benchmark works in.
//
// How the rows go in (--load), all in one transaction:
//   upgrade   (the default, and the quickest) the book is made from
//             schema.sql alone, the rows go in, then the upgrades add the
//             month totals (computed from the rows), their triggers, the
//             later indexes and the version, as for an older book;
//   triggers  the book is made whole first (schema and every upgrade), and
//             every row goes in through the month totals' triggers, as a
//             program that imports rows one by one would write them;
//   bulk      the book is made whole first, the totals are suspended while
//             the rows go in and filled once at the end (core/BulkJournalLoad),
//             as a program that loads many rows does.
// The line printed at the end gives the time of the rows and of the totals
// (wall and processor), the peak memory and the size of the file.
//
//   make_book <folder> <total rows> [entries of 单位01/工行, default 5000]
//             [--units N] [--worked N] [--load upgrade|triggers|bulk]

#include "CreateDatabase.h"
#include "core/BulkJournalLoad.h"
#include "platform/Dataset.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

const int kAccountsPerUnit = 10;
const int kFirstYear = 2015;
const int kMonths = 10 * 12;
// The measured account's worked months and its last month, as month indexes.
const int kMiddleMonth = (2019 - kFirstYear) * 12 + 5;  // June 2019
const int kEndMonth = (2024 - kFirstYear) * 12 + 5;     // June 2024
const int kWorkedEntries = 40;  // of 单位01/现金, and of 单位01/工行 unless --worked
const int kWorkedLastDay = 15;

struct AccountKind {
    const char* name;
    const char* currency;
    const char* cls;
    bool cash;
};
const AccountKind kKinds[kAccountsPerUnit] = {
    {"工行", "人民币", "基本户", false}, {"现金", "人民币", "现金", true},  {"农行", "人民币", "银行", false},
    {"中行", "人民币", "银行", false},   {"建行", "人民币", "银行", false}, {"交行", "人民币", "银行", false},
    {"招行", "人民币", "银行", false},   {"美元户", "美元", "银行", false}, {"港币户", "港币", "银行", false},
    {"备用金", "人民币", "现金", true},
};

const char* kBankReceipts[] = {"收到货款", "收回应收账款", "销售收入", "收到预收款", "收到投资款",
                               "银行存款利息", "收到退款", "收到政府补助", "收到押金", "借入短期借款"};
const char* kBankPayments[] = {"支付货款", "支付工资", "缴纳增值税", "缴纳企业所得税", "支付房租",
                               "支付水电费", "支付社保费", "支付运费", "银行手续费", "支付广告费",
                               "购买设备", "偿还借款", "提取现金", "支付电话费"};
const char* kCashReceipts[] = {"提取现金", "收到零星货款", "收回备用金", "收到罚款", "收到废品款"};
const char* kCashPayments[] = {"报销差旅费", "购买办公用品", "支付招待费", "报销交通费", "支付快递费",
                               "借支备用金", "支付维修费", "购买劳保用品"};
const char* kBankMethods[] = {"转帐", "支票", "电汇", "汇票"};
const char* kOperators[] = {"石头人", "林会计", "陈出纳"};
const char* kCategories[] = {"收款凭证", "付款凭证", "转帐凭证"};
const char* kMethods[] = {"现金", "支票", "电汇", "转帐", "汇票"};

template <size_t N>
const char* pick(QRandomGenerator& rnd, const char* const (&list)[N])
{
    return list[rnd.bounded(int(N))];
}

QString unitName(int u) { return QStringLiteral("单位%1").arg(u + 1, 2, 10, QLatin1Char('0')); }

int yearOf(int m) { return kFirstYear + m / 12; }
int monthOf(int m) { return m % 12 + 1; }

// Splits `count` entries over the months [0, months) that `use` allows, by
// weights that vary from month to month as business does.
std::vector<qint64> spread(qint64 count, const std::vector<bool>& use, QRandomGenerator& rnd)
{
    std::vector<double> weight(use.size(), 0);
    double total = 0;
    for (size_t m = 0; m < use.size(); ++m)
        if (use[m])
            total += weight[m] = 0.6 + 0.8 * rnd.generateDouble();
    std::vector<qint64> n(use.size(), 0);
    if (total == 0)
        return n;
    qint64 given = 0;
    double acc = 0;
    for (size_t m = 0; m < use.size(); ++m) {
        if (!use[m])
            continue;
        acc += weight[m];
        const qint64 upTo = qint64(count * (acc / total) + 0.5);
        n[m] = upTo - given;
        given = upTo;
    }
    return n;
}

// An amount in cents: mostly everyday sums, now and then a large one, often round.
qint64 amountCents(QRandomGenerator& rnd, bool cash)
{
    const int roll = rnd.bounded(100);
    qint64 yuan;
    if (cash)
        yuan = roll < 70 ? 5 + rnd.bounded(500) : 200 + rnd.bounded(4800);
    else
        yuan = roll < 50 ? 50 + rnd.bounded(5000) : roll < 90 ? 2000 + rnd.bounded(48000) : 50000 + rnd.bounded(450000);
    if (rnd.bounded(3) == 0)
        return (yuan / 100 + 1) * 100 * 100;  // a round sum
    return yuan * 100 + rnd.bounded(100);
}

bool fail(const QString& text)
{
    std::fprintf(stderr, "make_book: %s\n", qPrintable(text));
    return false;
}

bool exec(QSqlQuery& q)
{
    return q.exec() || fail(q.lastError().text());
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Shape {
    qint64 total = 0;
    qint64 measured = 5000;                 // entries of 单位01/工行
    int units = 10;
    qint64 worked = kWorkedEntries;         // entries of 单位01/工行 in each worked month
    int accounts() const { return units * kAccountsPerUnit; }
};

bool fill(QSqlDatabase& db, const Shape& shape)
{
    const qint64 total = shape.total, measured = shape.measured;
    const int unitCount = shape.units;
    const int accountCount = shape.accounts();
    QRandomGenerator rnd(20240615);
    QSqlQuery q(db);
    for (int i = 0; i < 3; ++i) {
        q.prepare("insert into 凭证分类 (编号, 分类名称, 备注) values (?, ?, '')");
        q.addBindValue(i + 1);
        q.addBindValue(QString::fromUtf8(kCategories[i]));
        if (!exec(q))
            return false;
    }
    for (int i = 0; i < 5; ++i) {
        q.prepare("insert into 结算方式 (编号, 结算名称, 备注) values (?, ?, '')");
        q.addBindValue(i + 1);
        q.addBindValue(QString::fromUtf8(kMethods[i]));
        if (!exec(q))
            return false;
    }
    for (int u = 0; u < unitCount; ++u) {
        q.prepare("insert into 单位设置 (单位名称, 地址, 电话) values (?, ?, ?)");
        q.addBindValue(unitName(u));
        q.addBindValue(QStringLiteral("松江路%1号").arg(10 + u * 7));
        q.addBindValue(QStringLiteral("0451-8%1").arg(6120000 + u * 131));
        if (!exec(q))
            return false;
        for (int a = 0; a < kAccountsPerUnit; ++a) {
            q.prepare("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 备注, 分类) values (?, ?, ?, '', ?)");
            q.addBindValue(unitName(u));
            q.addBindValue(QString::fromUtf8(kKinds[a].name));
            q.addBindValue(QString::fromUtf8(kKinds[a].currency));
            q.addBindValue(QString::fromUtf8(kKinds[a].cls));
            if (!exec(q))
                return false;
        }
    }

    // Entries per account and month; account 0 is 单位01/工行, 1 is 单位01/现金.
    // 现金 holds 40 entries in the worked months too, so that switching to
    // its tab shows a month of the same size in every book.
    std::vector<std::vector<qint64>> perMonth(accountCount);
    {
        const qint64 worked = std::min<qint64>(kWorkedEntries, measured / 4);
        const qint64 bankWorked = std::min<qint64>(shape.worked, measured / 4);
        const qint64 others = total - measured - 2 * worked;
        for (int a = 1; a < accountCount; ++a) {
            std::vector<bool> use(kMonths, true);
            if (a == 1)
                use[kMiddleMonth] = use[kEndMonth] = false;
            perMonth[a] = spread(others / (accountCount - 1) + (a - 1 < others % (accountCount - 1) ? 1 : 0), use, rnd);
        }
        perMonth[1][kMiddleMonth] = perMonth[1][kEndMonth] = worked;
        std::vector<bool> rest(kMonths, false);
        for (int m = 0; m < kEndMonth; ++m)
            rest[m] = m != kMiddleMonth;
        perMonth[0] = spread(measured - 2 * bankWorked, rest, rnd);
        perMonth[0][kMiddleMonth] = perMonth[0][kEndMonth] = bankWorked;
    }

    QSqlQuery row(db);
    row.prepare("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 凭证分类, 结算方式, 操作员, 备注,"
                " 单位名称, 科目名称, 结帐, 年, 日期) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<qint64> balance(accountCount, 0);
    std::vector<std::vector<int>> days(accountCount);
    std::vector<size_t> next(accountCount, 0);
    std::vector<QString> units(unitCount);
    for (int u = 0; u < unitCount; ++u)
        units[u] = unitName(u);
    qint64 written = 0;
    for (int m = 0; m < kMonths; ++m) {
        const int year = yearOf(m), month = monthOf(m);
        const int monthDays = QDate(year, month, 1).daysInMonth();
        const bool closed = m < kEndMonth && m != kMiddleMonth;
        for (int a = 0; a < accountCount; ++a) {
            const bool worked = a < 2 && (m == kMiddleMonth || m == kEndMonth);
            const int lastDay = worked ? kWorkedLastDay : monthDays;
            days[a].resize(size_t(perMonth[a][m]));
            for (int& d : days[a])
                d = 1 + rnd.bounded(lastDay);
            std::sort(days[a].begin(), days[a].end());
            next[a] = 0;
        }
        // Day by day, every account's entries of the day.
        for (int day = 1; day <= monthDays; ++day) {
            const QString date = QDate(year, month, day).toString(QStringLiteral("yyyy-MM-dd"));
            for (int a = 0; a < accountCount; ++a) {
                const AccountKind& kind = kKinds[a % kAccountsPerUnit];
                for (; next[a] < days[a].size() && days[a][next[a]] == day; ++next[a]) {
                    const qint64 cents = amountCents(rnd, kind.cash);
                    // A payment only where the balance covers it, so that no
                    // running balance of the account falls below zero.
                    const bool receipt = balance[a] < cents || rnd.bounded(100) < 48;
                    balance[a] += receipt ? cents : -cents;
                    const char* summary = kind.cash ? (receipt ? pick(rnd, kCashReceipts) : pick(rnd, kCashPayments))
                                                    : (receipt ? pick(rnd, kBankReceipts) : pick(rnd, kBankPayments));
                    const char* method = kind.cash ? "现金" : pick(rnd, kBankMethods);
                    row.bindValue(0, month);
                    row.bindValue(1, day);
                    row.bindValue(2, int(next[a] + 1));
                    row.bindValue(3, QString::fromUtf8(summary));
                    row.bindValue(4, receipt ? cents / 100.0 : 0.0);
                    row.bindValue(5, receipt ? 0.0 : cents / 100.0);
                    row.bindValue(6, balance[a] > 0 ? QStringLiteral("借") : QStringLiteral("贷"));
                    row.bindValue(7, QString::fromUtf8(receipt ? kCategories[0] : kCategories[1]));
                    row.bindValue(8, QString::fromUtf8(method));
                    row.bindValue(9, QString::fromUtf8(kOperators[(a + m) % 3]));
                    row.bindValue(10, rnd.bounded(8) == 0 ? QStringLiteral("发票号%1").arg(rnd.bounded(10000000), 8, 10, QLatin1Char('0'))
                                                         : QStringLiteral(""));
                    row.bindValue(11, units[a / kAccountsPerUnit]);
                    row.bindValue(12, QString::fromUtf8(kind.name));
                    row.bindValue(13, closed ? 1 : 0);
                    row.bindValue(14, year);
                    row.bindValue(15, date);
                    if (!exec(row))
                        return false;
                    ++written;
                }
            }
        }
    }
    return written == total || fail(QStringLiteral("wrote %1 rows instead of %2").arg(written).arg(total));
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The peak resident memory of this process (VmHWM), in kB; -1 when unknown.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Wall and processor time from the moment it is made.
struct Stopwatch {
    QElapsedTimer wall;
    double cpu = cpuSeconds();
    Stopwatch() { wall.start(); }
    QString text() const
    {
        return QStringLiteral("%1 s (cpu %2 s)").arg(wall.nsecsElapsed() / 1e9, 0, 'f', 2).arg(cpuSeconds() - cpu, 0, 'f', 2);
    }
};

int usage()
{
    std::fprintf(stderr, "usage: make_book <folder> <total rows> [entries of 单位01/工行] [--units N] [--worked N]"
                         " [--load upgrade|triggers|bulk]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Shape shape;
    QString load = QStringLiteral("upgrade");
    for (int i = 0; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args[i] == QLatin1String("--units") && valued)
            shape.units = args.takeAt(i + 1).toInt();
        else if (args[i] == QLatin1String("--worked") && valued)
            shape.worked = args.takeAt(i + 1).toLongLong();
        else if (args[i] == QLatin1String("--load") && valued)
            load = args.takeAt(i + 1);
        else if (args[i].startsWith(QLatin1String("--")))
            return usage();
        else
            continue;
        args.removeAt(i--);
    }
    if (args.size() < 2 || args.size() > 3)
        return usage();
    const QString folder = args[0];
    shape.total = args[1].toLongLong();
    if (args.size() > 2)
        shape.measured = args[2].toLongLong();
    const QStringList loads{QStringLiteral("upgrade"), QStringLiteral("triggers"), QStringLiteral("bulk")};
    if (!loads.contains(load))
        return usage();
    if (shape.units < 1 || shape.measured < 8 || shape.worked < 1
        || shape.total - shape.measured < shape.accounts() - 1 + 2 * kWorkedEntries) {
        std::fprintf(stderr, "make_book: need 1 <= units, 1 <= worked, 8 <= entries <= rows - (accounts - 1 + 80)\n");
        return 2;
    }
    QDir().mkpath(folder);
    const QString path = folder + "/songguobu.db";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    const QString ini = folder + "/songguobu.ini";
    if (!QFile::exists(ini))
        QFile::copy(QStringLiteral(SGB_SETTINGS), ini);

    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make_book");
        db.setDatabaseName(path);
        if (!db.open()) {
            fail(db.lastError().text());
            return 1;
        }
        {
            QSqlQuery q(db);
            // Only while generating: a lost run is simply made again.
            q.exec("pragma synchronous = off");
            q.exec("pragma journal_mode = off");
            q.exec("pragma cache_size = -400000");
        }
        QString why;
        const QStringList upgrades = UpgradeScripts(QStringLiteral(SGB_SCHEMA));
        auto runScripts = [&](const QStringList& files) {
            for (const QString& file : files)
                if (!RunSqlScript(db, readFile(file), &why))
                    return fail(why);
            return true;
        };
        // The book as the program delivers it, or only its tables of version 0.
        ok = db.transaction() && runScripts(QStringList{QStringLiteral(SGB_SCHEMA)} + (load == "upgrade" ? QStringList() : upgrades))
             && (db.commit() || fail(db.lastError().text()));

        // Suspending and refilling throw on a failed statement.
        auto bulk = [](const std::function<void()>& step) {
            try {
                step();
                return true;
            } catch (const DbError& e) {
                return fail(e.text());
            }
        };
        const Stopwatch rowsClock;
        ok = ok && db.transaction();
        if (load == "bulk")
            ok = ok && bulk([&db] { SuspendMonthTotals(db); });
        ok = ok && fill(db, shape);
        const QString rowsTime = rowsClock.text();
        const Stopwatch totalsClock;
        // The totals, their triggers, the later indexes and the version, as for an older book.
        if (load == "upgrade")
            ok = ok && runScripts(upgrades);
        if (load == "bulk")
            ok = ok && bulk([&db] { RefillMonthTotals(db); });
        ok = ok && (db.commit() || fail(db.lastError().text()));
        const QString totalsTime = totalsClock.text();
        if (ok) {
            QSqlQuery q(db);
            auto scalar = [&q](const char* sql, const QVariantList& values = {}) {
                q.prepare(QString::fromUtf8(sql));
                for (const QVariant& v : values)
                    q.addBindValue(v);
                return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
            };
            const qint64 rows = scalar("select count(*) from 日记帐");
            const qint64 account = scalar("select count(*) from 日记帐 where 单位名称 = ? and 科目名称 = ?",
                                          {unitName(0), QString::fromUtf8(kKinds[0].name)});
            const qint64 totals = scalar("select count(*) from 日记帐月计");
            const qint64 version = scalar("pragma user_version");
            const qint64 bytes = scalar("select page_count * page_size from pragma_page_count, pragma_page_size");
            q.finish();
            std::printf("%s: %lld rows, 单位01/工行 %lld, %lld month totals, version %lld, %.0f MB; load %s: rows %s,"
                        " totals %s (with the commit), peak %ld kB\n",
                        qPrintable(path), rows, account, totals, version, bytes / 1e6, qPrintable(load),
                        qPrintable(rowsTime), qPrintable(totalsTime), peakKilobytes());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("make_book");
    if (!ok)
        QFile::remove(path);
    return ok ? 0 : 1;
}
