// Several processes writing one book file at once (a backup tool, the copy
// tool, a book on a shared folder): each write waits for the other's to end,
// within the busy timeout, instead of being refused at once as locked.
#include "JournalFixture.h"
#include "TestSupport.h"

#include "core/DataModule.h"
#include "core/DatabaseErrors.h"
#include "journal/JournalRows.h"
#include "journal/JournalRules.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <cstdio>

namespace {

const char* kUnit = "青石工作组";
const char* kAccount = "工行";
const int kWrites = 40;

// What one writer process does: `count` receipts into 工行, March 2004, one
// transaction each, as the journal's writers make them (they read the month
// before they write). Its exit code is the number of writes refused.
int writeInto(const QString& folder, int writer, int count)
{
    SetProgramFolder(folder);
    TDataModule1* dm = TDataModule1::Create();
    if (!dm)
        return 100;
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        JournalRow row;
        row.unit = kUnit;
        row.account = kAccount;
        row.year = 2004;
        row.month = 3;
        row.day = 1 + i % 28;
        row.date = QDate(2004, 3, row.day);
        row.summary = QStringLiteral("写入者%1 第%2笔").arg(writer).arg(i);
        row.debitCents = (100 + i) * 100;
        try {
            row.voucher = NextVoucherNumber(kUnit, kAccount, 2004, 3);
            AddJournalEntry(row, std::nullopt);
        } catch (const DbError& e) {
            std::fprintf(stderr, "writer %d: %s\n", writer, qPrintable(e.text()));
            ++refused;
        }
    }
    delete dm;
    return refused;
}

// Another program holding the book's write lock until told on its input.
int holdBook(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    db.setDatabaseName(path);
    QSqlQuery q(db);
    if (!db.open() || !q.exec(QStringLiteral("begin immediate")))
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    return q.exec(QStringLiteral("rollback")) ? 0 : 3;
}

}  // namespace

class TestBookFileWriters : public QObject {
    Q_OBJECT
private slots:
    // Two processes, each writing as fast as it can: every write of both goes in.
    void twoWritersWaitForEachOther()
    {
        JournalBooks books;
        books.addAccount(kAccount, QStringLiteral("银行"));
        QList<QProcess*> writers;
        for (int w = 1; w <= 2; ++w) {
            auto* p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--writer"), books.folder(), QString::number(w), QString::number(kWrites)});
            writers << p;
        }
        for (QProcess* p : writers) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);  // no write refused
            delete p;
        }
        QCOMPARE(books.scalar("select count(*) from 日记帐 where 年 = 2004 and 月 = 3").toInt(), 2 * kWrites);
        QCOMPARE(books.scalar("select count(distinct 摘要) from 日记帐 where 年 = 2004 and 月 = 3").toInt(), 2 * kWrites);
        CompareTotalsWithRows();
    }

    // A write that cannot get in within the busy timeout is refused in
    // Chinese, writes nothing, and the next write goes in once the other
    // program lets go.
    void aWriteHeldTooLongIsRefused()
    {
        JournalBooks books;
        books.addAccount(kAccount, QStringLiteral("银行"));
        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), books.dbPath()});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        JournalRow row;
        row.unit = kUnit;
        row.account = kAccount;
        row.year = 2004;
        row.month = 3;
        row.day = 2;
        row.date = QDate(2004, 3, 2);
        row.summary = QStringLiteral("等不到");
        row.debitCents = 1000;
        row.voucher = 1;
        QString refusal;
        try {
            AddJournalEntry(row, std::nullopt);
        } catch (const DbError& e) {
            refusal = e.text();
        }
        QVERIFY2(ExplainDatabaseError(refusal).contains(QStringLiteral("帐簿文件正被另一个程序使用")), qPrintable(refusal));
        holder.write("let go\n");
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 0);
        row.summary = QStringLiteral("等到了");
        AddJournalEntry(row, std::nullopt);
        QCOMPARE(books.scalar("select 摘要 from 日记帐").toString(), QStringLiteral("等到了"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0) {
        QApplication app(argc, argv);
        return writeInto(QString::fromUtf8(argv[2]), atoi(argv[3]), atoi(argv[4]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return holdBook(QString::fromUtf8(argv[2]));
    }
    QApplication app(argc, argv);
    TestBookFileWriters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_book_file_writers.moc"
