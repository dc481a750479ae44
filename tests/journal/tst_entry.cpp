// The entry editor: voucher numbers, the balance check and 方向 in whole
// cents, continuous adding, changing an entry, the withdrawal from the basic
// account with its cash receipt written in the same transaction.

#include "JournalFixture.h"
#include "journal/JournalWindow.h"
#include "journal/InsertionDialog.h"
#include "journal/EntryEditor.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>

namespace {

const QString kUnit = QStringLiteral("青石工作组");

// Runs the dialog's modal part with `drive` in place of the person.
class Driver {
public:
    explicit Driver(std::function<void()> drive)
    {
        SetShowModalHandler([this, drive](QDialog* d) {
            ++shown;
            drive();
            return d->result();
        });
    }
    ~Driver() { SetShowModalHandler({}); }
    int shown = 0;
};

// "12.34" → 1234, "-0.3" → -30: the expected amounts, read without floating point.
qint64 cents(const QString& text)
{
    const bool negative = text.startsWith('-');
    const QStringList parts = text.mid(negative || text.startsWith('+') ? 1 : 0).split('.');
    const qint64 c = parts[0].toLongLong() * 100 + (parts.size() > 1 ? parts[1].leftJustified(2, '0').toLongLong() : 0);
    return negative ? -c : c;
}

QVariantMap journalRow(qint64 rowid)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare("select * from 日记帐 where rowid = ?");
    q.addBindValue(rowid);
    QVariantMap row;
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            if (q.record().fieldName(i) != "rowid")  // the server's key column
                row.insert(q.record().fieldName(i), q.value(i));
    return row;
}

// "2004-02-10 +100": a receipt (or with "-" a payment) of the account on that
// day, numbered after the rows of its month.
void seed(JournalBooks& books, const QString& account, const QStringList& entries)
{
    for (const QString& e : entries) {
        const QDate day = QDate::fromString(e.section(' ', 0, 0), "yyyy-MM-dd");
        const qint64 amount = cents(e.section(' ', 1, 1));
        books.addEntry(account, day.year(), day.month(), day.day(),
                       int(books.vouchers(account, day.year(), day.month()).size()) + 1,
                       amount > 0 ? amount / 100.0 : 0, amount < 0 ? -amount / 100.0 : 0);
    }
}

// Types an amount as "+12.5" (借方金额) or "-12.5" (贷方金额); "" keys no amount.
void keyAmount(const QString& amount)
{
    if (amount.startsWith('+'))
        The<EntryEditor>()->debitEdit->setText(amount.mid(1));
    else if (amount.startsWith('-'))
        The<EntryEditor>()->creditEdit->setText(amount.mid(1));
}

void choose(const QString& nature)
{
    The<EntryEditor>()->natureBox->setCurrentText(nature);
    emit The<EntryEditor>()->natureBox->activated(The<EntryEditor>()->natureBox->currentIndex());
}

int rowCount(JournalBooks& books) { return books.scalar("select count(*) from 日记帐").toInt(); }
qint64 lastRowid(JournalBooks& books) { return books.scalar("select max(rowid) from 日记帐").toLongLong(); }

}  // namespace

class TestEntry : public QObject {
    Q_OBJECT
private slots:
    void addChecksEachEntryAgainstTheRunningBalance_data();
    void addChecksEachEntryAgainstTheRunningBalance();
    void addWritesEveryColumnAndLooksUpNames_data();
    void addWritesEveryColumnAndLooksUpNames();
    void amountsStayOnOneSide();
    void changeChecksEveryLaterBalance_data();
    void changeChecksEveryLaterBalance();
    void changeRefusedOnAnEmptyMonth();
    void changingAnInsertedEntryKeepsItsLongTexts();
    void withdrawalFromTheBasicAccount_data();
    void withdrawalFromTheBasicAccount();
    void failedCashReceiptWritesNeitherRow();
    void showingAndClosingTheDialog();
};

// ---------------------------------------------------------------------------

void TestEntry::addChecksEachEntryAgainstTheRunningBalance_data()
{
    QTest::addColumn<QStringList>("before");    // rows of 工行 before the dialog opens
    QTest::addColumn<QStringList>("keyed");     // amounts keyed one after another in one opening
    QTest::addColumn<QStringList>("expected");  // "voucher 方向 balance-after" or "refused"

    const QStringList earlier = {"2003-12-05 +60", "2004-02-10 +50", "2004-02-11 -10"};
    QTest::newRow("first of the month uses every earlier month")
        << earlier << QStringList{"-100"} << QStringList{"1 贷 0"};
    QTest::newRow("first of the month, one cent too much")
        << earlier << QStringList{"-100.01", "-99.99"} << QStringList{"refused", "1 借 0.01"};
    QTest::newRow("cents add up to exactly 0")
        << QStringList{} << QStringList{"+0.10", "+0.20", "-0.30"} << QStringList{"1 借 0.1", "2 借 0.3", "3 贷 0"};
    QTest::newRow("refused third writes nothing and keeps its number")
        << QStringList{"2004-03-01 +50"} << QStringList{"-20", "-30", "-0.01", "+5"}
        << QStringList{"2 借 30", "3 贷 0", "refused", "4 借 5"};
    QTest::newRow("an empty entry is accepted") << QStringList{} << QStringList{""} << QStringList{"1 贷 0"};
}

void TestEntry::addChecksEachEntryAgainstTheRunningBalance()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, keyed);
    QFETCH(QStringList, expected);
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addAccount("农行", "银行");
    seed(books, "工行", before);
    // Rows that must not count: another account, and the same account of another unit.
    books.addEntry("农行", 2004, 2, 1, 1, 1000, 0);
    books.addEntry("工行", 2004, 2, 1, 1, 1000, 0, false, "红石工作组");
    JournalWindow* journal = books.openJournal();
    MessageRecorder recorder;
    QSignalSpy closed(The<EntryEditor>(), &QDialog::finished);

    Driver driver([&] {
        QCOMPARE(The<EntryEditor>()->windowTitle(), QStringLiteral("新增"));
        QVERIFY(The<EntryEditor>()->natureBox->isHidden());
        QCOMPARE(The<EntryEditor>()->height(), 231);
        for (int i = 0; i < keyed.size(); ++i) {
            const int rowsBefore = rowCount(books);
            const QString voucherBefore = The<EntryEditor>()->VoucherBox->text();
            const qint64 balanceBefore = The<EntryEditor>()->balanceCents();
            recorder.clear();
            The<EntryEditor>()->summaryEdit->setText(QStringLiteral("第%1笔").arg(i + 1));
            keyAmount(keyed[i]);
            The<EntryEditor>()->confirm();

            if (expected[i] == QLatin1String("refused")) {
                QCOMPARE(recorder.texts(), QStringList{"余额为负数，请重新输入！"});
                QCOMPARE(recorder.messages[0].title, QStringLiteral("新增"));
                QCOMPARE(recorder.messages[0].flags, 16);
                QCOMPARE(recorder.beeps, 1);
                QCOMPARE(rowCount(books), rowsBefore);
                QCOMPARE(The<EntryEditor>()->VoucherBox->text(), voucherBefore);
                QCOMPARE(The<EntryEditor>()->voucher(), voucherBefore.toInt());
                QCOMPARE(The<EntryEditor>()->balanceCents(), balanceBefore);
                QCOMPARE(The<EntryEditor>()->creditEdit->text(), keyed[i].mid(1));  // the user corrects it
                The<EntryEditor>()->creditEdit->clear();
                continue;
            }
            const QStringList want = expected[i].split(' ');
            QVERIFY2(recorder.messages.isEmpty(), qPrintable(recorder.texts().join('|')));
            QCOMPARE(rowCount(books), rowsBefore + 1);
            const QVariantMap row = journalRow(lastRowid(books));
            QCOMPARE(row["凭证编号"].toInt(), want[0].toInt());
            QCOMPARE(row["方向"].toString(), want[1]);
            QCOMPARE(row["摘要"].toString(), QStringLiteral("第%1笔").arg(i + 1));
            QCOMPARE(row["科目名称"].toString(), QStringLiteral("工行"));
            QCOMPARE(The<EntryEditor>()->balanceCents(), cents(want[2]));
            // Ready for the next entry, one number higher, without closing.
            QCOMPARE(The<EntryEditor>()->voucher(), want[0].toInt() + 1);
            QCOMPARE(The<EntryEditor>()->VoucherBox->text(), QString::number(want[0].toInt() + 1));
            for (EditX* e : {The<EntryEditor>()->summaryEdit, The<EntryEditor>()->debitEdit, The<EntryEditor>()->creditEdit})
                QVERIFY(e->text().isEmpty());
            // The month view shows the new row last and counts it.
            Dataset& view = *DataModule1->ZhangCe;
            QCOMPARE(view.recordCount(), int(books.vouchers("工行", 2004, 3).size()));
            QCOMPARE(view.value("凭证编号").toInt(), want[0].toInt());
            QCOMPARE(view.recNo(), view.recordCount() - 1);
            QCOMPARE(journal->CountBox->text(), QString::number(view.recordCount()));
        }
        // The view took each new row in without reading the month again: it
        // holds what reading it again holds, row for row.
        Dataset& view = *DataModule1->ZhangCe;
        auto shown = [&view] {
            QList<QVariantList> rows;
            for (int r = 0; r < view.recordCount(); ++r) {
                QVariantList row{view.rowidAt(r)};
                for (int f = 0; f < view.fieldCount(); ++f)
                    row << view.valueAt(r, f).toString();
                rows << row;
            }
            return rows;
        };
        const QList<QVariantList> taken = shown();
        journal->accountChosen();
        QCOMPARE(taken, shown());
    });
    journal->buttonClicked(ListCommand::Add);
    QCOMPARE(driver.shown, 1);
    QCOMPARE(closed.count(), 0);
}

void TestEntry::addWritesEveryColumnAndLooksUpNames_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("categoryName");
    QTest::addColumn<QString>("methodName");
    QTest::newRow("known numbers") << "2" << "1" << "付款凭证" << "现金支票";
    QTest::newRow("unknown numbers") << "9" << "77" << "" << "";
    QTest::newRow("empty fields") << "" << "" << "" << "";
}

void TestEntry::addWritesEveryColumnAndLooksUpNames()
{
    QFETCH(QString, category);
    QFETCH(QString, method);
    QFETCH(QString, categoryName);
    QFETCH(QString, methodName);
    JournalBooks books;
    books.exec("insert into 凭证分类 (编号, 分类名称) values (1, '收款凭证'), (2, '付款凭证')");
    books.exec("insert into 结算方式 (编号, 结算名称) values (1, '现金支票'), (2, '转帐支票')");
    DataModule1->SetFenLei->reopen();
    DataModule1->SetJieShuan->reopen();
    books.addAccount("工行", "银行");
    JournalWindow* journal = books.openJournal();
    MessageRecorder recorder;

    Driver driver([&] {
        The<EntryEditor>()->summaryEdit->setText("购办公用品");
        The<EntryEditor>()->debitEdit->setText("12.34");
        The<EntryEditor>()->categoryEdit->setText(category);
        QCOMPARE(The<EntryEditor>()->CategoryName->text(), categoryName);
        The<EntryEditor>()->methodEdit->setText(method);
        QCOMPARE(The<EntryEditor>()->MethodName->text(), methodName);
        The<EntryEditor>()->remarkEdit->setText("发票后补");
        The<EntryEditor>()->confirm();
    });
    journal->buttonClicked(ListCommand::Add);
    QVERIFY(recorder.messages.isEmpty());
    QVariantMap row = journalRow(lastRowid(books));
    // The month of its statement line: none while the entry is unmatched.
    QVERIFY(row.contains("对帐月") && row.take("对帐月").isNull());
    const QVariantMap want = {{"月", 3},           {"日", 15},         {"凭证编号", 1},       {"摘要", "购办公用品"},
                              {"借方", 12.34},     {"贷方", 0.0},      {"方向", "借"},        {"凭证分类", categoryName},
                              {"结算方式", methodName}, {"操作员", "石头人"}, {"备注", "发票后补"}, {"单位名称", kUnit},
                              {"科目名称", "工行"}, {"结帐", 0},        {"年", 2004},          {"日期", "2004-03-15"}};
    QCOMPARE(row.keys(), want.keys());
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        QVERIFY2(row[it.key()] == it.value() && !row[it.key()].isNull(),
                 qPrintable(it.key() + ": " + row[it.key()].toString()));
}

void TestEntry::amountsStayOnOneSide()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    JournalWindow* journal = books.openJournal();
    Driver driver([&] {
        The<EntryEditor>()->debitEdit->setText("5");
        The<EntryEditor>()->creditEdit->setText("3");
        QCOMPARE(The<EntryEditor>()->debitEdit->text(), QString());
        QCOMPARE(The<EntryEditor>()->creditEdit->text(), QStringLiteral("3"));
        The<EntryEditor>()->debitEdit->setText("7");
        QCOMPARE(The<EntryEditor>()->debitEdit->text(), QStringLiteral("7"));
        QCOMPARE(The<EntryEditor>()->creditEdit->text(), QString());
    });
    journal->buttonClicked(ListCommand::Add);
    QCOMPARE(driver.shown, 1);
}

// ---------------------------------------------------------------------------

void TestEntry::changeChecksEveryLaterBalance_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("direction");  // empty: refused
    // Before voucher 2: 100 from February, less voucher 1's 50; voucher 3 pays 20 after it.
    QTest::newRow("the last balance comes to exactly 0") << "-30" << "借";
    QTest::newRow("the last balance one cent below 0") << "-30.01" << "";
    QTest::newRow("0 after the entry, below 0 after the next") << "-50" << "";
    QTest::newRow("a receipt instead") << "+0.5" << "借";
}

void TestEntry::changeChecksEveryLaterBalance()
{
    QFETCH(QString, amount);
    QFETCH(QString, direction);
    JournalBooks books;
    books.exec("insert into 凭证分类 (编号, 分类名称) values (1, '收款凭证'), (2, '付款凭证')");
    DataModule1->SetFenLei->reopen();
    books.addAccount("工行", "银行");
    books.addEntry("工行", 2004, 2, 20, 1, 100, 0);
    books.addEntry("工行", 2004, 3, 2, 1, 0, 50);
    const qint64 second = books.addEntry("工行", 2004, 3, 3, 2, 0, 30);
    books.addEntry("工行", 2004, 3, 4, 3, 0, 20);
    books.exec("update 日记帐 set 凭证分类 = '付款凭证', 结算方式 = '已停用的方式', 备注 = '原备注' where rowid = ?", {second});
    JournalWindow* journal = books.openJournal();
    QVERIFY(DataModule1->ZhangCe->locate({"凭证编号"}, {2}));
    MessageRecorder recorder;
    QSignalSpy closed(The<EntryEditor>(), &QDialog::finished);

    Driver driver([&] {
        QCOMPARE(The<EntryEditor>()->windowTitle(), QStringLiteral("更改"));
        QCOMPARE(The<EntryEditor>()->rowId(), second);
        QCOMPARE(The<EntryEditor>()->balanceCents(), qint64(5000));
        QCOMPARE(The<EntryEditor>()->VoucherBox->text(), QStringLiteral("2"));
        QCOMPARE(The<EntryEditor>()->summaryEdit->text(), QStringLiteral("第2号"));
        QCOMPARE(The<EntryEditor>()->debitEdit->text(), QString());
        QCOMPARE(The<EntryEditor>()->creditEdit->text(), QStringLiteral("30"));
        QCOMPARE(The<EntryEditor>()->categoryEdit->text(), QStringLiteral("2"));
        QCOMPARE(The<EntryEditor>()->CategoryName->text(), QStringLiteral("付款凭证"));
        QCOMPARE(The<EntryEditor>()->methodEdit->text(), QString());  // no method has that name
        QCOMPARE(The<EntryEditor>()->remarkEdit->text(), QStringLiteral("原备注"));
        QVERIFY(The<EntryEditor>()->natureBox->isHidden());
        St.Operator = QStringLiteral("小林");
        The<EntryEditor>()->summaryEdit->setText("改过的");
        keyAmount(amount);
        The<EntryEditor>()->confirm();
    });
    journal->buttonClicked(ListCommand::Change);
    QCOMPARE(driver.shown, 1);
    const QVariantMap row = journalRow(second);
    if (direction.isEmpty()) {
        QCOMPARE(recorder.texts(), QStringList{"余额为负数，请重新输入！"});
        QCOMPARE(recorder.messages[0].title, QStringLiteral("更改"));
        QCOMPARE(recorder.messages[0].flags, 16);
        QCOMPARE(recorder.beeps, 1);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(row["摘要"].toString(), QStringLiteral("第2号"));
        QCOMPARE(row["日"].toInt(), 3);
        return;
    }
    QVERIFY2(recorder.messages.isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(row["摘要"].toString(), QStringLiteral("改过的"));
    QCOMPARE(ToCents(row["借方"].toDouble()) - ToCents(row["贷方"].toDouble()), cents(amount));
    QCOMPARE(row["方向"].toString(), direction);
    QCOMPARE(row["操作员"].toString(), QStringLiteral("小林"));
    QCOMPARE(row["凭证分类"].toString(), QStringLiteral("付款凭证"));
    QCOMPARE(row["结算方式"].toString(), QString());
    // Number, year, account and closing mark kept (a closed month takes no
    // change at all); month, day and date from the operation date.
    QCOMPARE(row["凭证编号"].toInt(), 2);
    QCOMPARE(row["年"].toInt(), 2004);
    QCOMPARE(row["结帐"].toInt(), 0);
    QCOMPARE(row["科目名称"].toString(), QStringLiteral("工行"));
    QCOMPARE(row["单位名称"].toString(), kUnit);
    QCOMPARE(row["月"].toInt(), 3);
    QCOMPARE(row["日"].toInt(), 15);
    QCOMPARE(row["日期"].toString(), QStringLiteral("2004-03-15"));
    QCOMPARE(books.vouchers("工行", 2004, 3), (QList<int>{1, 2, 3}));
    QCOMPARE(DataModule1->ZhangCe->value("凭证编号").toInt(), 2);
}

// The insertion dialog takes a 摘要 of 112 and a 备注 of 125 characters, the
// entry editor types at most 38 and 16: changing the amount of an inserted
// entry must not cut what was written.
void TestEntry::changingAnInsertedEntryKeepsItsLongTexts()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addEntry("工行", 2004, 3, 1, 1, 500, 0);
    JournalWindow* journal = books.openJournal();
    MessageRecorder recorder;
    const QString summary = QString("一二三四五六七八九十").repeated(11) + "尾😀";  // 112 characters, an emoji at the end
    const QString remark = QString("备").repeated(124) + "末";                       // 125 characters
    {
        Driver insert([&] {
            The<InsertionDialog>()->voucherEdit->setText("2");
            The<InsertionDialog>()->summaryEdit->setText(summary);
            The<InsertionDialog>()->creditEdit->setText("20");
            The<InsertionDialog>()->remarkEdit->setText(remark);
            The<InsertionDialog>()->confirm();
        });
        journal->buttonClicked(ListCommand::Insert);
    }
    QVERIFY2(recorder.messages.isEmpty(), qPrintable(recorder.texts().join('|')));
    const qint64 inserted = books.scalar("select rowid from 日记帐 where 凭证编号 = 2").toLongLong();
    QCOMPARE(books.scalar("select length(摘要) from 日记帐 where rowid = ?", {inserted}).toInt(), 112);

    QVERIFY(DataModule1->ZhangCe->locate({"凭证编号"}, {2}));
    Driver change([&] {
        QCOMPARE(The<EntryEditor>()->summaryEdit->text(), summary);  // shown whole
        QCOMPARE(The<EntryEditor>()->remarkEdit->text(), remark);
        The<EntryEditor>()->creditEdit->setText("25");
        The<EntryEditor>()->confirm();
    });
    journal->buttonClicked(ListCommand::Change);
    QCOMPARE(change.shown, 1);
    const QVariantMap row = journalRow(inserted);
    QCOMPARE(row["摘要"].toString(), summary);
    QCOMPARE(row["备注"].toString(), remark);
    QCOMPARE(ToCents(row["贷方"].toDouble()), qint64(2500));
}

void TestEntry::changeRefusedOnAnEmptyMonth()
{
    JournalBooks books;
    books.addAccount("工行", "银行");
    books.addEntry("工行", 2004, 2, 20, 1, 100, 0);  // another month
    JournalWindow* journal = books.openJournal();
    MessageRecorder recorder;
    Driver driver([] {});
    journal->buttonClicked(ListCommand::Change);
    QCOMPARE(driver.shown, 0);
    QCOMPARE(recorder.texts(), QStringList{"没有资料可以更改！"});
    QCOMPARE(recorder.messages[0].title, QStringLiteral("日记帐"));
    QCOMPARE(recorder.messages[0].flags, 48);
    QCOMPARE(recorder.beeps, 1);
}

// ---------------------------------------------------------------------------

namespace {
// 建行 (basic account, the first tab) with 1010 and next voucher 2 in March;
// 备用金 (the cash account) with next voucher 4.
void basicAndCashBooks(JournalBooks& books, bool withCash)
{
    books.addAccount("建行", "基本户");
    books.addAccount("工行", "银行");
    books.addEntry("建行", 2004, 2, 20, 1, 1000, 0);
    books.addEntry("建行", 2004, 3, 1, 1, 10, 0);
    if (withCash) {
        books.addAccount("备用金", "现金");
        for (int v = 1; v <= 3; ++v)
            books.addEntry("备用金", 2004, 3, v, v, 1, 0);
    }
}
}  // namespace

void TestEntry::withdrawalFromTheBasicAccount_data()
{
    QTest::addColumn<bool>("withCash");
    QTest::newRow("with a cash account") << true;
    QTest::newRow("without a cash account") << false;
}

void TestEntry::withdrawalFromTheBasicAccount()
{
    QFETCH(bool, withCash);
    JournalBooks books;
    basicAndCashBooks(books, withCash);
    JournalWindow* journal = books.openJournal();
    QCOMPARE(journal->SelectedTab(), QStringLiteral("建行"));
    const int rowsBefore = rowCount(books);
    MessageRecorder recorder;
    QSignalSpy closed(The<EntryEditor>(), &QDialog::finished);

    Driver driver([&] {
        QVERIFY(!The<EntryEditor>()->natureBox->isHidden());
        QVERIFY(!The<EntryEditor>()->NatureLabel->isHidden());
        QCOMPARE(The<EntryEditor>()->height(), 261);
        QCOMPARE(The<EntryEditor>()->natureBox->currentText(), QStringLiteral("一般"));
        The<EntryEditor>()->summaryEdit->setText("随手写的");
        choose("一般");
        QCOMPARE(The<EntryEditor>()->summaryEdit->text(), QString());
        The<EntryEditor>()->debitEdit->setText("8");
        choose("提备用金");
        QCOMPARE(The<EntryEditor>()->summaryEdit->text(), QStringLiteral("提备用金"));
        QCOMPARE(The<EntryEditor>()->debitEdit->text(), QString());
        The<EntryEditor>()->creditEdit->setText("500");
        The<EntryEditor>()->confirm();
    });
    journal->buttonClicked(ListCommand::Add);
    QVERIFY2(recorder.messages.isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(rowCount(books), rowsBefore + (withCash ? 2 : 1));
    QCOMPARE(The<EntryEditor>()->voucher(), 3);
    QCOMPARE(The<EntryEditor>()->balanceCents(), qint64(51000));

    const qint64 bankRowid = books.scalar("select rowid from 日记帐 where 科目名称 = '建行' and 凭证编号 = 2").toLongLong();
    const QVariantMap bank = journalRow(bankRowid);
    QCOMPARE(bank["贷方"].toDouble(), 500.0);
    QCOMPARE(bank["借方"].toDouble(), 0.0);
    QCOMPARE(bank["方向"].toString(), QStringLiteral("借"));
    QCOMPARE(bank["摘要"].toString(), QStringLiteral("提备用金"));

    if (!withCash) {
        QCOMPARE(closed.count(), 0);
        QCOMPARE(The<EntryEditor>()->VoucherBox->text(), QStringLiteral("3"));
        QVERIFY(The<EntryEditor>()->creditEdit->text().isEmpty());
        return;
    }
    QCOMPARE(books.vouchers("备用金", 2004, 3), (QList<int>{1, 2, 3, 4}));
    const QVariantMap cash = journalRow(lastRowid(books));
    QCOMPARE(cash["科目名称"].toString(), QStringLiteral("备用金"));
    QCOMPARE(cash["凭证编号"].toInt(), 4);
    QCOMPARE(cash["借方"].toDouble(), 500.0);
    QCOMPARE(cash["贷方"].toDouble(), 0.0);  // stored like every other empty side
    QCOMPARE(cash["方向"].toString(), QStringLiteral("借"));
    QCOMPARE(cash["摘要"].toString(), QStringLiteral("提备用金"));
    QCOMPARE(cash["日期"].toString(), QStringLiteral("2004-03-15"));
    QCOMPARE(cash["结帐"].toInt(), 0);
    // The dialog closed: 性质 hidden again, the view reloaded on the bank account's last row.
    QCOMPARE(closed.count(), 1);
    QVERIFY(The<EntryEditor>()->natureBox->isHidden());
    QCOMPARE(The<EntryEditor>()->height(), 231);
    Dataset& view = *DataModule1->ZhangCe;
    QCOMPARE(view.recordCount(), 2);
    QCOMPARE(view.recNo(), 1);
    QCOMPARE(view.value("凭证编号").toInt(), 2);
    QVERIFY(journal->monthGrid->columnReadOnly(0));
}

void TestEntry::failedCashReceiptWritesNeitherRow()
{
    JournalBooks books;
    basicAndCashBooks(books, true);
    books.breakWrites("故障", "日记帐", "insert", "模拟故障", "new.借方 = 500 and new.科目名称 = '备用金'");
    JournalWindow* journal = books.openJournal();
    const int rowsBefore = rowCount(books);
    MessageRecorder recorder;
    QSignalSpy closed(The<EntryEditor>(), &QDialog::finished);

    Driver driver([&] {
        choose("提备用金");
        The<EntryEditor>()->creditEdit->setText("500");
        The<EntryEditor>()->confirm();
        QCOMPARE(recorder.texts(), QStringList{"模拟故障"});
        QCOMPARE(recorder.messages[0].title, QStringLiteral("松果簿"));
        QCOMPARE(recorder.messages[0].flags, 16);
        QCOMPARE(rowCount(books), rowsBefore);
        QCOMPARE(The<EntryEditor>()->voucher(), 2);
        QCOMPARE(The<EntryEditor>()->VoucherBox->text(), QStringLiteral("2"));
        QCOMPARE(The<EntryEditor>()->balanceCents(), qint64(101000));
        QCOMPARE(closed.count(), 0);
        QCOMPARE(The<EntryEditor>()->summaryEdit->text(), QStringLiteral("提备用金"));
        QCOMPARE(The<EntryEditor>()->creditEdit->text(), QStringLiteral("500"));
        // The view holds what the books hold, with the columns still writable.
        Dataset& view = *DataModule1->ZhangCe;
        QCOMPARE(view.state(), Dataset::State::Browse);
        QCOMPARE(view.recordCount(), 1);
        QVERIFY(!journal->monthGrid->columnReadOnly(0));

        // Once the fault is gone, the same 确定 writes the same two rows.
        recorder.clear();
        books.mendWrites("故障", "日记帐");
        The<EntryEditor>()->confirm();
        QVERIFY(recorder.messages.isEmpty());
    });
    journal->buttonClicked(ListCommand::Add);
    QCOMPARE(driver.shown, 1);
    QCOMPARE(rowCount(books), rowsBefore + 2);
    QCOMPARE(books.vouchers("建行", 2004, 3), (QList<int>{1, 2}));
    QCOMPARE(books.vouchers("备用金", 2004, 3), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(closed.count(), 1);
}

// Shown for real: centred, grid columns writable while open, focus on 摘要
// with its text selected; closing by Esc undoes the grid and 性质.
void TestEntry::showingAndClosingTheDialog()
{
    JournalBooks books;
    basicAndCashBooks(books, false);
    JournalWindow* journal = books.openJournal();
    bool seen = false;
    SetShowModalHandler([&](QDialog* d) {
        d->show();
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d))
            return int(QDialog::Rejected);
        QCoreApplication::processEvents();
        seen = true;
        const QRect screen = d->screen()->geometry();
        [&] {
            QCOMPARE(d->frameGeometry().left(), (screen.width() - d->frameGeometry().width()) / 2);
            QCOMPARE(d->frameGeometry().top(), (screen.height() - d->frameGeometry().height()) / 2);
            QVERIFY(!journal->monthGrid->columnReadOnly(0));
            QVERIFY(!journal->monthGrid->columnReadOnly(10));
            QCOMPARE(QApplication::focusWidget(), The<EntryEditor>()->summaryEdit);
            QCOMPARE(The<EntryEditor>()->summaryEdit->selectedText(), The<EntryEditor>()->summaryEdit->text());
        }();
        QTest::keyClick(The<EntryEditor>()->summaryEdit, Qt::Key_Escape);
        return d->result();
    });
    journal->buttonClicked(ListCommand::Add);  // basic account: 性质 shows
    QVERIFY(seen);
    QVERIFY(!The<EntryEditor>()->isVisible());
    QVERIFY(The<EntryEditor>()->natureBox->isHidden());
    QCOMPARE(The<EntryEditor>()->height(), 231);
    QVERIFY(journal->monthGrid->columnReadOnly(0));

    seen = false;
    journal->buttonClicked(ListCommand::Change);  // 摘要 "第1号" selected
    SetShowModalHandler({});
    QVERIFY(seen);
    QVERIFY(!The<EntryEditor>()->isVisible());
    QVERIFY(journal->monthGrid->columnReadOnly(0));
    QCOMPARE(books.scalar("select 摘要 from 日记帐 where 科目名称 = '建行' and 凭证编号 = 1").toString(),
             QStringLiteral("第1号"));
}

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
