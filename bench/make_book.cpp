// Writes a large, realistic book for the benchmarks: units with ten accounts
// each, entries spread over ten years, voucher numbers counted per account and
// month, balances that never fall below zero. One account, 单位01/工行, gets
// a fixed number of entries so that the same account can be measured in a
// small and in a large book.
//
//   make_book <folder> <total rows> [entries of the measured account]

#include "CreateDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {
const int kUnits = 10;
const int kAccountsPerUnit = 10;
const int kFirstYear = 2015;
const int kYears = 10;
const char* kAccountNames[kAccountsPerUnit] = {"工行", "现金", "农行", "中行", "建行", "交行", "招行", "美元户", "港币户", "备用金"};

QString unitName(int u) { return QStringLiteral("单位%1").arg(u + 1, 2, 10, QLatin1Char('0')); }
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_book <folder> <total rows> [entries of 单位01/工行]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 total = QByteArray(argv[2]).toLongLong();
    const qint64 measured = argc > 3 ? QByteArray(argv[3]).toLongLong() : 5000;
    QDir().mkpath(folder);
    const QString path = folder + "/songguobu.db";
    QFile::remove(path);
    QString error;
    if (!CreateDatabase(path, QStringLiteral(SGB_SCHEMA), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "gen");
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
    q.exec("pragma synchronous = off");
    q.exec("pragma journal_mode = memory");
    q.finish();  // a statement left open would stop the commit
    db.transaction();

    QSqlQuery unit(db), account(db), row(db);
    unit.prepare("insert into 单位设置 (单位名称) values (?)");
    account.prepare("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 备注, 分类) values (?, ?, '人民币', '', ?)");
    row.prepare("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 凭证分类, 结算方式, 操作员, 备注,"
                " 单位名称, 科目名称, 结帐, 年, 日期) values (?, ?, ?, ?, ?, ?, ?, '收款凭证', '转帐', '石头人', '',"
                " ?, ?, ?, ?, ?)");
    QRandomGenerator rnd(20261215);
    const qint64 others = total - measured;
    const int otherAccounts = kUnits * kAccountsPerUnit - 1;
    for (int u = 0; u < kUnits; ++u) {
        unit.addBindValue(unitName(u));
        unit.exec();
        for (int a = 0; a < kAccountsPerUnit; ++a) {
            account.addBindValue(unitName(u));
            account.addBindValue(QString::fromUtf8(kAccountNames[a]));
            account.addBindValue(a == 0 ? "基本户" : a == 1 ? "现金" : "银行");
            account.exec();
            const bool isMeasured = u == 0 && a == 0;
            const qint64 count = isMeasured ? measured : others / otherAccounts + ((u * kAccountsPerUnit + a - 1) < others % otherAccounts ? 1 : 0);
            const int months = kYears * 12;
            qint64 balanceCents = 0;
            for (int m = 0; m < months; ++m) {
                const int year = kFirstYear + m / 12, month = m % 12 + 1;
                const qint64 inMonth = count / months + (m < count % months ? 1 : 0);
                const int days = QDate(year, month, 1).daysInMonth();
                for (qint64 v = 1; v <= inMonth; ++v) {
                    const int day = 1 + int((v - 1) * days / qMax<qint64>(inMonth, 1));
                    const qint64 cents = 100 * (10 + rnd.bounded(5000)) + rnd.bounded(100);
                    const bool receipt = balanceCents < cents * 2 || rnd.bounded(2) == 0;
                    balanceCents += receipt ? cents : -cents;
                    row.addBindValue(month);
                    row.addBindValue(day);
                    row.addBindValue(int(v));
                    row.addBindValue(receipt ? QStringLiteral("收到货款") : QStringLiteral("支付费用"));
                    row.addBindValue(receipt ? QVariant(cents / 100.0) : QVariant());
                    row.addBindValue(receipt ? QVariant() : QVariant(cents / 100.0));
                    row.addBindValue(balanceCents > 0 ? "借" : "贷");
                    row.addBindValue(unitName(u));
                    row.addBindValue(QString::fromUtf8(kAccountNames[a]));
                    row.addBindValue(year < kFirstYear + kYears - 1 ? 1 : 0);
                    row.addBindValue(year);
                    row.addBindValue(QDate(year, month, day).toString("yyyy-MM-dd"));
                    if (!row.exec()) {
                        std::fprintf(stderr, "%s\n", qPrintable(row.lastError().text()));
                        return 1;
                    }
                }
            }
        }
    }
    unit.finish();
    account.finish();
    row.finish();
    if (!db.commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    std::printf("%s: %lld rows\n", qPrintable(path), q.exec("select count(*) from 日记帐") && q.next() ? q.value(0).toLongLong() : -1);
    return 0;
}
