// Times what a cashier's commands cost in the journal of 单位01/工行, driving
// the program's own windows and functions on a book on disk (see make_book):
//
//   floor         a bare select of the worked month's rows, every column,
//                 in the view's order, through the engine's own library
//                 (libpq's PQexecParams, SQLite's prepare and step): what a
//                 month reload cannot go below
//   reload        the month reload (JournalWindow::accountChosen)
//   tab_switch    selecting the 现金 tab and back to 工行
//   open_add      the entry editor's preparation for 新增 (EntryEditor::openNew)
//   open_change   the same for 更改, on a middle voucher (EntryEditor::openChange)
//   save          确定 of the editor in add mode (EntryEditor::confirm)
//   delete        删除 of a middle voucher with the renumbering, answered yes
//   insert        插入 of that entry back under its number, with the renumbering
//   close_month   确定结帐 of the worked month, every unit (MonthClosingDialog)
//   reopen_month  取消结帐 of it
//
// The worked month holds about 40 entries and stays so: each save is taken
// back (删除 of the new last entry, not timed), each deletion is followed by
// the insertion of the same entry, each closing by the reopening. Every loop
// starts with one round that is not counted.
//
//   bench_journal <folder> [--at end|middle] [--reps N] [--only action,...]
//   bench_journal <folder> --memory
//
// --at end works in June 2024, the last month of the account's history;
// --at middle in June 2019, so that every write checks five years of later
// months. --memory prints the peak memory (VmHWM) once the journal window
// shows the account's month, and does nothing else.

#include "BenchSupport.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/MonthClosingDialog.h"
#include "journal/JournalWindow.h"
#include "journal/InsertionDialog.h"
#include "journal/EntryEditor.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "shell/Startup.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QSqlDriver>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct Timings {
    const char* key;
    const char* what;
    std::vector<Sample> runs;
};

// A text padded to `columns` terminal columns; Chinese characters take two.
QByteArray padded(const char* text, int columns)
{
    const QString s = QString::fromUtf8(text);
    int width = 0;
    for (QChar c : s)
        width += c.unicode() >= 0x2e80 ? 2 : 1;
    return s.toUtf8() + QByteArray(std::max(0, columns - width), ' ');
}

void report(const Timings& t)
{
    if (t.runs.empty())
        return;
    auto ms = [](const Sample& r) { return r.ms; };
    double lo = t.runs.front().ms, hi = lo;
    for (const Sample& r : t.runs) {
        lo = std::min(lo, r.ms);
        hi = std::max(hi, r.ms);
    }
    std::printf("%-13s %s median %9.3f ms  min %9.3f  max %9.3f  n %zu  | cpu %8.3f ms  pages: hit %.0f, read %.0f,"
                " written %.0f\n",
                t.key, padded(t.what, 34).constData(), medianOf(t.runs, ms), lo, hi, t.runs.size(),
                medianOf(t.runs, [](const Sample& r) { return r.cpuMs; }),
                medianOf(t.runs, [](const Sample& r) { return double(r.pagesHit); }),
                medianOf(t.runs, [](const Sample& r) { return double(r.pagesRead); }),
                medianOf(t.runs, [](const Sample& r) { return double(r.pagesWritten); }));
}

// An amount as the user types it: "3092.28".
QString amountText(double amount)
{
    const qint64 cents = qRound64(amount * 100);
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The worked month's rows read bare, through the library under the driver:
// one statement, its values bound, every cell of every row taken as text.
// Returns the rows read.
class BareSelect {
public:
    explicit BareSelect(const QString& connection)
    {
        const QVariant h = QSqlDatabase::database(connection).driver()->handle();
        if (h.isValid() && h.constData())
            m_db = *static_cast<void* const*>(h.constData());
        m_server = QSqlDatabase::database(connection).driverName() == QLatin1String("QPSQL");
        // The driver plugins loaded the libraries privately: ask for them by name.
        void* lib = dlopen(m_server ? "libpq.so.5" : "libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        auto sym = [lib](const char* name) { return dlsym(lib ? lib : RTLD_DEFAULT, name); };
        if (m_server) {
            m_pqExecParams = reinterpret_cast<PqExecParams>(sym("PQexecParams"));
            m_pqNtuples = reinterpret_cast<PqInt>(sym("PQntuples"));
            m_pqNfields = reinterpret_cast<PqInt>(sym("PQnfields"));
            m_pqGetvalue = reinterpret_cast<PqGetvalue>(sym("PQgetvalue"));
            m_pqClear = reinterpret_cast<PqClear>(sym("PQclear"));
            m_pqError = reinterpret_cast<PqGetError>(sym("PQresultErrorMessage"));
        } else {
            m_prepare = reinterpret_cast<SqlitePrepare>(sym("sqlite3_prepare_v2"));
            m_bindText = reinterpret_cast<SqliteBindText>(sym("sqlite3_bind_text"));
            m_bindInt = reinterpret_cast<SqliteBindInt>(sym("sqlite3_bind_int"));
            m_step = reinterpret_cast<SqliteStep>(sym("sqlite3_step"));
            m_columnCount = reinterpret_cast<SqliteStep>(sym("sqlite3_column_count"));
            m_columnText = reinterpret_cast<SqliteColumnText>(sym("sqlite3_column_text"));
            m_finalize = reinterpret_cast<SqliteStep>(sym("sqlite3_finalize"));
        }
    }
    bool available() const { return m_db && (m_server ? m_pqExecParams != nullptr : m_prepare != nullptr); }

    int run(const QString& unit, const QString& account, int year, int month) const
    {
        const QByteArray u = unit.toUtf8(), a = account.toUtf8(), y = QByteArray::number(year),
                         m = QByteArray::number(month);
        volatile int bytes = 0;
        int rows = 0;
        if (m_server) {
            const char* values[] = {u.constData(), a.constData(), y.constData(), m.constData()};
            void* r = m_pqExecParams(m_db,
                                     "select * from 日记帐 where 单位名称 = $1 and 科目名称 = $2 and 年 = $3::integer"
                                     " and 月 = $4::integer order by 凭证编号 nulls first, rowid",
                                     4, nullptr, values, nullptr, nullptr, 0);
            if (const char* error = m_pqError ? m_pqError(r) : nullptr; error && *error)
                die(QStringLiteral("the bare select failed: ") + QString::fromUtf8(error));
            rows = m_pqNtuples(r);
            const int columns = m_pqNfields(r);
            for (int i = 0; i < rows; ++i)
                for (int c = 0; c < columns; ++c)
                    bytes = bytes + int(std::strlen(m_pqGetvalue(r, i, c)));
            m_pqClear(r);
        } else {
            void* st = nullptr;
            m_prepare(m_db,
                      "select * from 日记帐 where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ?"
                      " order by 凭证编号 nulls first, rowid",
                      -1, &st, nullptr);
            m_bindText(st, 1, u.constData(), -1, nullptr);
            m_bindText(st, 2, a.constData(), -1, nullptr);
            m_bindInt(st, 3, year);
            m_bindInt(st, 4, month);
            while (m_step(st) == 100) {  // SQLITE_ROW
                const int columns = m_columnCount(st);
                for (int c = 0; c < columns; ++c) {
                    const unsigned char* t = m_columnText(st, c);
                    bytes = bytes + (t ? int(std::strlen(reinterpret_cast<const char*>(t))) : 0);
                }
                ++rows;
            }
            m_finalize(st);
        }
        return rows;
    }

private:
    using PqExecParams = void* (*)(void*, const char*, int, const void*, const char* const*, const int*, const int*, int);
    using PqInt = int (*)(const void*);
    using PqGetvalue = char* (*)(const void*, int, int);
    using PqClear = void (*)(void*);
    using PqGetError = const char* (*)(const void*);
    using SqlitePrepare = int (*)(void*, const char*, int, void**, const char**);
    using SqliteBindText = int (*)(void*, int, const char*, int, void (*)(void*));
    using SqliteBindInt = int (*)(void*, int, int);
    using SqliteStep = int (*)(void*);
    using SqliteColumnText = const unsigned char* (*)(void*, int);
    void* m_db = nullptr;
    bool m_server = false;
    PqExecParams m_pqExecParams = nullptr;
    PqInt m_pqNtuples = nullptr, m_pqNfields = nullptr;
    PqGetvalue m_pqGetvalue = nullptr;
    PqClear m_pqClear = nullptr;
    PqGetError m_pqError = nullptr;
    SqlitePrepare m_prepare = nullptr;
    SqliteBindText m_bindText = nullptr;
    SqliteBindInt m_bindInt = nullptr;
    SqliteStep m_step = nullptr, m_columnCount = nullptr, m_finalize = nullptr;
    SqliteColumnText m_columnText = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: bench_journal <folder> [--at end|middle] [--reps N] [--only action,...]\n"
                             "       bench_journal <folder> --memory\n");
        return 2;
    }
    const QString folder = args.first();
    bool memory = false;
    int reps = 31;
    QString at = QStringLiteral("end");
    QStringList only;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--memory"))
            memory = true;
        else if (args[i] == QLatin1String("--at") && i + 1 < args.size())
            at = args[++i];
        else if (args[i] == QLatin1String("--reps") && i + 1 < args.size())
            reps = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            die(QStringLiteral("unknown argument ") + args[i]);
    }
    if (at != QLatin1String("end") && at != QLatin1String("middle"))
        die(QStringLiteral("--at takes end or middle"));
    auto wanted = [&only](const char* key) { return only.isEmpty() || only.contains(QLatin1String(key)); };

    QString lastMessage;
    BenchStart(folder, {IDYES, &lastMessage, false, true});

    const QString unit = QStringLiteral("单位01");
    const QString account = QStringLiteral("工行");
    const QDate worked = at == QLatin1String("end") ? QDate(2024, 6, 15) : QDate(2019, 6, 15);
    St.Operator = QStringLiteral("石头人");
    St.UnitName = unit;
    St.StartDate = QDate(2024, 6, 30);
    SetOperationDate(worked);
    CreateDialogs(nullptr);
    auto* journal = new JournalWindow;
    journal->show();  // loads the tabs and shows the month of the first, 工行
    QCoreApplication::processEvents();
    Dataset& month = *DataModule1->ZhangCe;

    if (memory) {
        const long peak = peakKilobytes();
        std::printf("%s: tabs %d, month shows %d rows\n", qPrintable(folder), journal->accountTabs->count(),
                    month.recordCount());
        std::printf("%-13s %s %ld kB\n", "peak_kb", padded("peak memory, a month shown", 34).constData(), peak);
        delete journal;
        return 0;
    }

    if (journal->SelectedTab() != account || journal->accountTabs->count() < 2)
        die(QStringLiteral("the book has no 单位01/工行 beside other accounts"));
    const QVariantList key{unit, account};
    std::printf("book %s/songguobu.db: %lld rows; %s/%s has %lld in %lld months, %lld to %lld; worked month %s holds %d\n",
                qPrintable(folder), scalar(QStringLiteral("select count(*) from 日记帐")).toLongLong(),
                qPrintable(unit), qPrintable(account),
                scalar(QStringLiteral("select count(*) from 日记帐 where 单位名称 = ? and 科目名称 = ?"), key).toLongLong(),
                scalar(QStringLiteral("select count(*) from 日记帐月计 where 单位名称 = ? and 科目名称 = ?"), key).toLongLong(),
                scalar(QStringLiteral("select min(年 * 100 + 月) from 日记帐月计 where 单位名称 = ? and 科目名称 = ?"), key)
                    .toLongLong(),
                scalar(QStringLiteral("select max(年 * 100 + 月) from 日记帐月计 where 单位名称 = ? and 科目名称 = ?"), key)
                    .toLongLong(),
                qPrintable(worked.toString(QStringLiteral("yyyy-MM"))), month.recordCount());
    if (QSqlDatabase::database(DataModule1->ADOC).driverName() == QLatin1String("QPSQL")) {
        std::printf("connection: PostgreSQL server %s\n", qPrintable(scalar(QStringLiteral("select current_setting('server_version')")).toString()));
    } else {
        std::printf("connection: journal_mode %s, synchronous %s, SQLite %s, page_size %lld, cache_size %lld%s\n",
                    qPrintable(scalar(QStringLiteral("pragma journal_mode")).toString()),
                    qPrintable(scalar(QStringLiteral("pragma synchronous")).toString()),
                    qPrintable(scalar(QStringLiteral("select sqlite_version()")).toString()),
                    scalar(QStringLiteral("pragma page_size")).toLongLong(),
                    scalar(QStringLiteral("pragma cache_size")).toLongLong(),
                    PageCounter().available() ? "" : " (no page counts)");
    }
    std::fflush(stdout);

    const int startCount = month.recordCount();
    auto expectRows = [&](int n, const char* after) {
        if (month.recordCount() != n)
            die(QStringLiteral("after %1 the month holds %2 rows, not %3 (last message: %4)")
                    .arg(QLatin1String(after)).arg(month.recordCount()).arg(n).arg(lastMessage));
    };
    const PageCounter pages;
    auto timed = [&pages](const std::function<void()>& action) { return measure(pages, action); };
    // Runs `round` reps + 1 times; the first round warms up and is not counted.
    auto loop = [reps](const std::function<void(bool count)>& round) {
        for (int i = 0; i <= reps; ++i)
            round(i > 0);
    };
    const int fCredit = month.fieldIndex(QStringLiteral("贷方"));
    const int fVoucher = month.fieldIndex(QStringLiteral("凭证编号"));

    Timings floor{"floor", "bare select of the month (library)", {}};
    Timings reload{"reload", "month reload", {}};
    Timings tabs{"tab_switch", "tab switch (现金 and back)", {}};
    Timings openAdd{"open_add", "open entry editor for 新增", {}};
    Timings openChange{"open_change", "open entry editor for 更改", {}};
    Timings save{"save", "save an entry (add mode)", {}};
    Timings remove{"delete", "delete + renumber (middle voucher)", {}};
    Timings insert{"insert", "insert + renumber (middle voucher)", {}};
    Timings closeMonth{"close_month", "month closing 确定结帐", {}};
    Timings reopenMonth{"reopen_month", "month closing 取消结帐", {}};

    if (wanted("floor")) {
        const BareSelect bare(DataModule1->ADOC);
        if (!bare.available())
            die(QStringLiteral("the engine's library is not at hand for the bare select"));
        loop([&](bool count) {
            int rows = 0;
            const Sample ms = timed([&] { rows = bare.run(unit, account, worked.year(), worked.month()); });
            if (rows != startCount)
                die(QStringLiteral("the bare select read %1 rows, not %2").arg(rows).arg(startCount));
            if (count)
                floor.runs.push_back(ms);
        });
    }

    if (wanted("reload"))
        loop([&](bool count) {
            const Sample ms = timed([&] { journal->accountChosen(); });
            if (count)
                reload.runs.push_back(ms);
        });

    if (wanted("tab_switch"))
        loop([&](bool count) {
            const Sample ms = timed([&] {
                journal->accountTabs->setCurrentIndex(1);
                journal->accountTabs->setCurrentIndex(0);
            });
            if (count)
                tabs.runs.push_back(ms);
        });
    if (journal->SelectedTab() != account)
        die(QStringLiteral("the tab switch did not come back to 工行"));

    if (wanted("open_add"))
        loop([&](bool count) {
            const Sample ms = timed([&] { journal->buttonClicked(ListCommand::Add); });
            if (count)
                openAdd.runs.push_back(ms);
            journal->entryEditor()->done(QDialog::Rejected);
        });

    if (wanted("open_change"))
        loop([&](bool count) {
            month.moveTo(month.recordCount() / 2);
            const Sample ms = timed([&] { journal->buttonClicked(ListCommand::Change); });
            if (count)
                openChange.runs.push_back(ms);
            journal->entryEditor()->done(QDialog::Rejected);
        });

    // 新增 opens the editor; 确定 saves a receipt at the end of the month and
    // leaves the editor open for the next entry. The new entry is then deleted.
    if (wanted("save"))
        loop([&](bool count) {
            SetShowModalHandler([&](QDialog*) {
                journal->entryEditor()->summaryEdit->setText(QStringLiteral("收到货款"));
                journal->entryEditor()->debitEdit->setText(QStringLiteral("1250.00"));
                const Sample ms = timed([&] { journal->entryEditor()->confirm(); });
                if (count)
                    save.runs.push_back(ms);
                return 0;
            });
            journal->buttonClicked(ListCommand::Add);
            journal->entryEditor()->done(QDialog::Rejected);
            expectRows(startCount + 1, "a save");
            SetShowModalHandler([](QDialog*) { return 0; });
            month.last();
            journal->buttonClicked(ListCommand::Delete);
            expectRows(startCount, "taking a save back");
        });

    // A payment near the middle of the month: taking it out never makes a
    // balance negative, and putting it back where it was restores the month.
    if (wanted("delete") || wanted("insert"))
        loop([&](bool count) {
            int row = -1;
            for (int d = 0; d < month.recordCount() && row < 0; ++d)
                for (int r : {month.recordCount() / 2 - d, month.recordCount() / 2 + d})
                    if (row < 0 && r >= 0 && r < month.recordCount() && month.valueAt(r, fCredit).toDouble() > 0)
                        row = r;
            if (row < 0)
                die(QStringLiteral("the worked month holds no payment"));
            month.moveTo(row);
            const int voucher = month.value(fVoucher).toInt();
            const QString summary = month.value(QStringLiteral("摘要")).toString();
            const double credit = month.value(fCredit).toDouble();
            const QString remark = month.value(QStringLiteral("备注")).toString();
            const QVariant method = DataModule1->SetJieShuan->lookup(
                {QStringLiteral("结算名称")}, {month.value(QStringLiteral("结算方式"))}, QStringLiteral("编号"));
            const QDate date = QDate::fromString(month.value(QStringLiteral("日期")).toString(), Qt::ISODate);

            const Sample deleting = timed([&] { journal->buttonClicked(ListCommand::Delete); });
            expectRows(startCount - 1, "a deletion");
            SetShowModalHandler([&](QDialog*) {
                journal->insertion()->voucherEdit->setText(QString::number(voucher));
                journal->insertion()->summaryEdit->setText(summary);
                journal->insertion()->creditEdit->setText(amountText(credit));
                journal->insertion()->categoryEdit->setText(QStringLiteral("2"));  // 付款凭证
                journal->insertion()->methodEdit->setText(method.toString());
                journal->insertion()->remarkEdit->setText(remark);
                journal->insertion()->dateEdit->setDate(date);
                const Sample inserting = timed([&] { journal->insertion()->confirm(); });
                if (count)
                    insert.runs.push_back(inserting);
                return 0;
            });
            journal->buttonClicked(ListCommand::Insert);
            SetShowModalHandler([](QDialog*) { return 0; });
            expectRows(startCount, "an insertion");
            if (count)
                remove.runs.push_back(deleting);
        });

    if (wanted("close_month") || wanted("reopen_month")) {
        MonthClosingDialog closingDialog;
        closingDialog.yearBox->setCurrentIndex(closingDialog.yearBox->findText(QString::number(worked.year())));
        closingDialog.monthBox->setCurrentIndex(worked.month() - 1);
        if (closingDialog.yearBox->currentText().toInt() != worked.year())
            die(QStringLiteral("the closing dialog offers no year %1").arg(worked.year()));
        loop([&](bool count) {
            const Sample closing = timed([&] { closingDialog.closeMonth(); });
            const Sample reopening = timed([&] { closingDialog.reopenMonth(); });
            if (count) {
                closeMonth.runs.push_back(closing);
                reopenMonth.runs.push_back(reopening);
            }
        });
        if (scalar(QStringLiteral("select count(*) from 日记帐 where 年 = ? and 月 = ? and 结帐 <> 0"),
                   {worked.year(), worked.month()})
                .toLongLong() != 0)
            die(QStringLiteral("the worked month stayed closed"));
    }

    for (const Timings* t : {&floor, &reload, &tabs, &openAdd, &openChange, &save, &remove, &insert, &closeMonth, &reopenMonth})
        report(*t);
    std::printf("%-13s %s %ld kB\n", "peak_run_kb", padded("peak memory after the runs", 34).constData(),
                peakKilobytes());
    delete journal;
    return 0;
}
