// Two cashiers at one account's reconciliation on a server book, each in a
// process of its own: adding items to the month's 调节表 through the item
// editor, and matching statement lines by hand in the 银行对帐 window, with
// a trigger that sleeps in each write so that their commits interleave.
#include "JournalFixture.h"
#include "Person.h"
#include "TestSupport.h"

#include "bank_statements/StatementImport.h"
#include "bank_statements/StatementMatchingWindow.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "reconciliation/ReconciliationStatement.h"
#include "reconciliation/ItemEditor.h"

#include <QComboBox>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

const QString kUnit = QStringLiteral("青石工作组");
const QString kAccount = QStringLiteral("工行");
constexpr int kPairs = 12;  // amounts matched by both cashiers

// A cashier process's own program folder with settings for the server
// books, the data module open on them and the operation date in March 2004.
TDataModule1* openAsCashier(const QTemporaryDir& folder)
{
    WriteServerSettings(folder.path() + '/');
    SetProgramFolder(folder.path() + '/');
    TDataModule1* dm = TDataModule1::Create();
    St.UnitName = kUnit;
    SetOperationDate(QDate(2004, 3, 15));
    return dm;
}

// Both cashiers act from the same moment on, their windows read before it.
void waitUntil(qint64 go)
{
    const qint64 left = go - QDateTime::currentMSecsSinceEpoch();
    if (left > 0)
        QThread::msleep(quint64(left));
}

// 新增 at the statement, then `count` items keyed one after another, 确定 after each.
int addItems(qint64 go, int count)
{
    QTemporaryDir folder;
    TDataModule1* dm = openAsCashier(folder);
    if (!dm)
        return 2;
    {
        ReconciliationStatement statement;
        Person person;
        person.steps << [&](QDialog*) {
            waitUntil(go);
            for (QPushButton* b : statement.Buttons)
                if (b->text() == QStringLiteral("新增"))
                    b->click();
        } << [&](QDialog*) {
            ItemEditor* editor = statement.editor();
            for (int i = 0; i < count; ++i) {
                editor->unitSideBox->setCurrentIndex(1);
                editor->unitAmountEdit->setText(QString::number(10 + i));
                editor->bankSideBox->setCurrentIndex(3);
                editor->okButton->click();
            }
            editor->cancelButton->click();
        };
        statement.OpenFor(kAccount);
        for (const ShownMessage& m : person.messages)
            fprintf(stderr, "cashier told: %s\n", qPrintable(m.text));
    }
    delete dm;
    return 0;
}

int rowWith(QTableWidget* view, const QString& summary)
{
    for (int r = 0; r < view->rowCount(); ++r)
        if (view->item(r, 2) && view->item(r, 2)->text() == summary)
            return r;
    return -1;
}

// The pairs a cashier matches by hand: the first L1/E1, L2/E2 …; the second
// the same lines with the other entry of their money (odd amounts), or the
// other line with the same entry (even ones). Prints each match the window
// took without a word, as "L3 E3".
int matchByHand(qint64 go, int cashier)
{
    QTemporaryDir folder;
    TDataModule1* dm = openAsCashier(folder);
    if (!dm)
        return 2;
    {
        StatementMatchingWindow window;
        Person person;
        person.steps << [&](QDialog*) {
            waitUntil(go);
            for (int n = 1; n <= kPairs; ++n) {
                QString line = QStringLiteral("L%1").arg(n), entry = QStringLiteral("E%1").arg(n);
                if (cashier == 2)
                    (n % 2 ? entry : line) += QLatin1Char('\'');
                const int l = rowWith(window.statementView, line), e = rowWith(window.journalView, entry);
                if (l < 0 || e < 0)
                    continue;  // seen matched already
                window.statementView->selectRow(l);
                window.journalView->selectRow(e);
                const qsizetype told = person.messages.size();
                window.matchButton->click();
                if (person.messages.size() == told)
                    printf("%s %s\n", qPrintable(line), qPrintable(entry));
            }
            window.closeButton->click();
        };
        window.OpenFor(kAccount);
        fflush(stdout);
    }
    delete dm;
    return 0;
}

// Runs the cashier processes at once; their standard output, joined.
QString runCashiers(const QList<QStringList>& arguments)
{
    QList<QProcess*> running;
    for (const QStringList& a : arguments) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setReadChannel(QProcess::StandardOutput);
        p->start(QCoreApplication::applicationFilePath(), a);
        running << p;
    }
    QString out;
    bool whole = true;
    for (QProcess* p : running) {
        whole = p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0 && whole;
        out += QString::fromUtf8(p->readAllStandardOutput());
        const QByteArray err = p->readAllStandardError();
        if (!err.isEmpty())
            qWarning("%s", err.constData());
        delete p;
    }
    if (!whole)
        return QStringLiteral("<a cashier process failed>");
    return out;
}

// A delay in every write of `table`, inside its transaction.
void slowWrites(const QString& table, const QString& event)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    QVERIFY(q.exec(QStringLiteral("create or replace function 慢写() returns trigger language plpgsql as $$"
                                  " begin perform pg_sleep(0.03); return null; end $$")));
    QVERIFY(q.exec(QStringLiteral("create trigger 慢写 after %1 on %2 for each row execute function 慢写()").arg(event, table)));
}

qint64 goSoon() { return QDateTime::currentMSecsSinceEpoch() + 2500; }

}  // namespace

class TestStatementCashiers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void itemsAddedAtOnceTakeNumbersOnce();
    void matchesByHandAtOnceHoldOnce();
};

void TestStatementCashiers::initTestCase()
{
    if (TestServer().isEmpty())
        QSKIP("needs the private test server (SGB_TEST_SERVER)");
}

// Both editors open on number 1; every item stored under a number of its own.
void TestStatementCashiers::itemsAddedAtOnceTakeNumbersOnce()
{
    JournalBooks books;
    books.addAccount(kAccount, QStringLiteral("银行"));
    slowWrites(QStringLiteral("银行余额调节表"), QStringLiteral("insert"));
    const int each = 10;
    const QString go = QString::number(goSoon());
    QCOMPARE(runCashiers({{"--add-items", go, QString::number(each)}, {"--add-items", go, QString::number(each)}}),
             QString());
    QCOMPARE(books.scalar("select count(*) from 银行余额调节表").toInt(), 2 * each);
    QStringList expected;
    for (int n = 1; n <= 2 * each; ++n)
        expected << QString::number(n);
    QCOMPARE(books.joined("select 项目编号 from 银行余额调节表 order by 项目编号"), expected.join(','));
}

// Each match a cashier was not told about is stored; no entry is matched
// with two lines.
void TestStatementCashiers::matchesByHandAtOnceHoldOnce()
{
    JournalBooks books;
    books.addAccount(kAccount, QStringLiteral("银行"));
    QVector<StatementLine> lines;
    QMap<QString, qint64> entries;  // summary -> rowid
    for (int n = 1; n <= kPairs; ++n) {
        for (const QString& mark : {QString(), QStringLiteral("'")}) {
            const qint64 row = books.addEntry(kAccount, 2004, 3, n, int(entries.size()) + 1, 100 + n, 0);
            books.exec("update 日记帐 set 摘要 = ? where rowid = ?", {QStringLiteral("E%1").arg(n) + mark, row});
            entries[QStringLiteral("E%1").arg(n) + mark] = row;
            StatementLine l;
            l.date = QDate(2004, 3, n);
            l.summary = QStringLiteral("L%1").arg(n) + mark;
            l.receivedCents = (100 + n) * 100;
            lines << l;
        }
    }
    QCOMPARE(ImportStatementLines(kUnit, kAccount, lines).imported, 2 * kPairs);
    slowWrites(QStringLiteral("银行对帐单"), QStringLiteral("update of 日记帐行"));

    const QString go = QString::number(goSoon());
    const QString out = runCashiers({{"--match", go, "1"}, {"--match", go, "2"}});
    QVERIFY2(!out.startsWith('<'), qPrintable(out));
    const QStringList made = out.split('\n', Qt::SkipEmptyParts);
    for (const QString& pair : made) {
        const QStringList both = pair.split(' ');
        QCOMPARE(books.scalar("select 日记帐行 from 银行对帐单 where 摘要 = ?", {both.at(0)}).toLongLong(),
                 entries.value(both.at(1)));
    }
    QCOMPARE(books.joined("select 日记帐行 from 银行对帐单 where 日记帐行 is not null group by 日记帐行 having count(*) > 1"),
             QString());
    // One match of each amount: the cashier who came second was told.
    QCOMPARE(made.size(), kPairs);
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--add-items") == 0) {
        QApplication app(argc, argv);
        return addItems(QByteArray(argv[2]).toLongLong(), atoi(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--match") == 0) {
        QApplication app(argc, argv);
        return matchByHand(QByteArray(argv[2]).toLongLong(), atoi(argv[3]));
    }
    QApplication app(argc, argv);
    TestStatementCashiers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_statement_cashiers.moc"
