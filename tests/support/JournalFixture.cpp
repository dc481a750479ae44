#include "JournalFixture.h"

#include "journal/JournalWindow.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "shell/Startup.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTest>
#include <sqlite3.h>

JournalBooks::JournalBooks(const QDate& operationDate)
{
    openDataModule();
    St.Operator = QStringLiteral("石头人");
    St.UnitName = QStringLiteral("青石工作组");
    St.StartDate = operationDate;
    SetOperationDate(operationDate);
    static bool dialogs = false;
    if (!dialogs) {
        CreateDialogs(nullptr);
        dialogs = true;
    }
}

JournalBooks::~JournalBooks()
{
    m_journal.reset();
}

void JournalBooks::addAccount(const QString& name, const QString& cls, const QString& currency, const QString& unit)
{
    exec("insert into 日记帐菜单 (单位名称, 科目名称, 币种, 备注, 分类) values (?, ?, ?, '', ?)",
         {unit.isEmpty() ? St.UnitName : unit, name, currency, cls});
}

qint64 JournalBooks::addEntry(const QString& account, int year, int month, int day, int voucher, double debit,
                              double credit, bool closed, const QString& unit)
{
    exec("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 操作员, 单位名称, 科目名称, 结帐, 年, 日期)"
         " values (?, ?, ?, ?, ?, ?, '借', '石头人', ?, ?, ?, ?, ?)",
         {month, day, voucher, QStringLiteral("第%1号").arg(voucher), debit == 0 ? QVariant() : QVariant(debit),
          credit == 0 ? QVariant() : QVariant(credit), unit.isEmpty() ? St.UnitName : unit, account, closed ? 1 : 0,
          year, QDate(year, month, day).toString("yyyy-MM-dd")});
    return scalar("select max(rowid) from 日记帐").toLongLong();
}

QList<int> JournalBooks::vouchers(const QString& account, int year, int month, const QString& unit)
{
    const QString list = joined("select 凭证编号 from 日记帐"
                                " where 单位名称 = ? and 科目名称 = ? and 年 = ? and 月 = ? order by 凭证编号",
                                {unit.isEmpty() ? St.UnitName : unit, account, year, month});
    QList<int> numbers;
    for (const QString& n : list.split(',', Qt::SkipEmptyParts))
        numbers << n.toInt();
    return numbers;
}

JournalWindow* JournalBooks::openJournal()
{
    if (!m_journal) {
        m_journal = std::make_unique<JournalWindow>();
        m_journal->show();
        if (!QTest::qWaitForWindowExposed(m_journal.get()))
            qWarning("journal window not exposed");
    }
    return m_journal.get();
}

void CompareTotalsWithRows()
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    // A row without its unit, account, year or month counts in no month.
    QVERIFY(q.exec("select 单位名称, 科目名称, 年, 月, 借方, 贷方 from 日记帐 where 单位名称 is not null and 科目名称 is not null"
                   " and 年 is not null and 月 is not null order by 单位名称, 科目名称, 年, 月, 凭证编号 nulls first, rowid"));
    QMap<QString, QList<qint64>> expected;  // key -> debit, credit, lowest
    QString key;
    qint64 running = 0;
    while (q.next()) {
        const QString k = QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                      q.value(3).toString()}
                              .join('/');
        if (k != key) {
            key = k;
            running = 0;
        }
        const qint64 d = qRound64(q.value(4).toDouble() * 100), c = qRound64(q.value(5).toDouble() * 100);
        running += d - c;
        QList<qint64>& t = expected[k];
        if (t.isEmpty())
            t = {0, 0, running};
        t[0] += d;
        t[1] += c;
        t[2] = qMin(t[2], running);
    }
    QMap<QString, QList<qint64>> kept;
    QVERIFY(q.exec("select 单位名称, 科目名称, 年, 月, 借方分, 贷方分, 最低分 from 日记帐月计"));
    while (q.next())
        kept[QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                 .join('/')] = {q.value(4).toLongLong(), q.value(5).toLongLong(), q.value(6).toLongLong()};
    QCOMPARE(kept, expected);
}

qint64 StatementSteps(const QSqlQuery& q)
{
    const QVariant handle = q.result()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        qFatal("no SQLite statement");
    return sqlite3_stmt_status(*static_cast<sqlite3_stmt* const*>(handle.constData()), SQLITE_STMTSTATUS_VM_STEP, 0);
}
