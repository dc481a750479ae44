// Times the statements that rewrite a whole account's or unit's journal
// rows: renaming an account (its rows take the new name), deleting it with
// its rows, and renaming the unit, for one account whose month holds
// --entries entries (2024-06, one unit, three further accounts of 50 rows
// each beside it).
//
//   bench_accounts [--entries N] [--books folder]
//
// Without --books it works on a fresh book file made from the schema in a
// temporary folder; with --books, on the books that folder's songguobu.ini
// names (a server's, Driver=QPSQL), in a unit of its own that it removes at
// the end. Prints each action's wall time in ms; every action is one
// transaction, as the program runs it.
#include "BenchSupport.h"
#include "CreateDatabase.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/Accounts.h"
#include "masterdata/Units.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void run(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        die(sql + QStringLiteral(": ") + q.lastError().text());
}

// The account's month through the triggers, as the cashiers keyed it.
void fill(const QString& unit, const QString& account, int entries)
{
    run(QStringLiteral("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 备注, 分类) values (?, ?, '人民币', '', '银行')"),
        {unit, account});
    Transaction t(DataModule1->ADOC);
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare(QStringLiteral("insert into 日记帐 (单位名称, 科目名称, 年, 月, 日, 日期, 凭证编号, 摘要, 借方, 贷方, 方向, 结帐)"
                             " values (?, ?, 2024, 6, ?, ?, ?, '收到货款', ?, 0, '借', 0)"));
    for (int i = 1; i <= entries; ++i) {
        const int day = 1 + (i - 1) * 30 / entries;
        for (const QVariant& v : QVariantList{unit, account, day, QDate(2024, 6, day).toString(Qt::ISODate), i, 10 + i % 97})
            q.addBindValue(v);
        if (!q.exec())
            die(q.lastError().text());
    }
    t.commit();
}

void report(const char* action, int entries, const QElapsedTimer& t)
{
    std::printf("%-28s %6d entries  %10.1f ms\n", action, entries, msSince(t));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int entries = 2000;
    QString books;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            entries = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--books") && i + 1 < args.size())
            books = args[++i];
        else
            die(QStringLiteral("usage: bench_accounts [--entries N] [--books folder]"));
    }
    QTemporaryDir dir;
    if (books.isEmpty()) {
        QString error;
        if (!CreateDatabase(dir.filePath(QStringLiteral("songguobu.db")), QStringLiteral(SGB_SCHEMA), &error))
            die(error);
        books = dir.path();
    }
    BenchStart(books + QLatin1Char('/'), {IDYES, nullptr, true});
    const QString unit = QStringLiteral("基准%1").arg(QCoreApplication::applicationPid());
    St.UnitName = unit;
    for (const char* other : {"现金", "农行", "中行"})
        fill(unit, QString::fromUtf8(other), 50);
    fill(unit, QStringLiteral("工行"), entries);

    QElapsedTimer t;
    t.start();
    ChangeAccount(unit, AccountRowid(unit, QStringLiteral("工行")), {QStringLiteral("工商银行"), QStringLiteral("人民币"), {}, QStringLiteral("银行")});
    report("rename account", entries, t);

    const QString renamed = unit + QStringLiteral("新");
    t.start();
    {
        Transaction transaction(DataModule1->ADOC);
        RenameUnitBooks(unit, renamed);
        transaction.commit();
    }
    report("rename unit", entries + 150, t);

    t.start();
    DeleteAccount(renamed, QStringLiteral("工商银行"));
    report("delete account", entries, t);

    if (scalar(QStringLiteral("select count(*) from 日记帐月计 where 单位名称 = ?"), {renamed}).toInt() != 3)
        die(QStringLiteral("the month totals do not follow the rows"));
    for (const char* table : {"日记帐", "日记帐菜单", "日记帐月计"})
        run(QStringLiteral("delete from %1 where 单位名称 = ?").arg(QString::fromUtf8(table)), {renamed});
    delete DataModule1;
    return 0;
}
