// The platform layer: number formats, the dataset, the input field.

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void formatFloat_data();
    void formatFloat();
    void centsAreExact();

    void datasetEditing();
    void datasetLocateLookupBookmarks();
    void refusedPostReachesHandlerWithDatabaseText();
    void transactionRollsBackEverything();
    void gridShowsAmountsAndFollowsTheCursor();

    void readNumber_data();
    void readNumber();
    void inputKindsFilterTyping();
    void arrowsMoveThroughPlacesAndWrap();
    void escapeClosesTheDialog();
};

void TestPlatform::formatFloat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands") << "#,###,###,###0.00" << 1234567.891 << "1,234,567.89";
    QTest::newRow("half away from zero on the decimal value") << "#,###,##0.00" << 2.675 << "2.68";
    QTest::newRow("negative half") << "#,###,##0.00" << -2.675 << "-2.68";
    QTest::newRow("zero keeps one digit") << "#,###,##0.00" << 0.0 << "0.00";
    QTest::newRow("below one") << "#,###,###,###0.00" << 0.5 << "0.50";
    QTest::newRow("negative thousands") << "#,###,##0.00" << -1000.0 << "-1,000.00";
    QTest::newRow("whole number pattern") << "#,###" << 523.744 << "524";
    QTest::newRow("whole number pattern rounds half up") << "#,###" << 1499.5 << "1,500";
    QTest::newRow("zero with #,### is empty") << "#,###" << 0.0 << "";
    QTest::newRow("large amount") << "#,###,###,###0.00" << 98765432109.99 << "98,765,432,109.99";
}

void TestPlatform::formatFloat()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(pattern, value), expected);
}

void TestPlatform::centsAreExact()
{
    QCOMPARE(ToCents(0.1) + ToCents(0.2) - ToCents(0.3), 0);
    QCOMPARE(ToCents(1.005), 101);  // 1.005 as a decimal, not 1.00499999...
    QCOMPARE(ToCents(-0.015), -2);
    QCOMPARE(ToCents(123456789.12), 12345678912LL);
}

void TestPlatform::datasetEditing()
{
    TestBooks books;
    books.openDataModule();
    Dataset ds(QStringLiteral("t"));
    ds.setConnectionName(DataModule1->ADOC);
    ds.setSql(QStringLiteral("select * from 凭证分类 where 编号 >= :low order by 编号"));
    ds.setParam(QStringLiteral("low"), 0);
    ds.open();
    QVERIFY(ds.editable());
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(ds.fieldNames(), QStringList({"编号", "分类名称", "备注"}));

    ds.append();
    ds.setValue(QStringLiteral("编号"), 2);
    ds.setValue(QStringLiteral("分类名称"), QStringLiteral("付款"));
    ds.post();
    ds.append();
    ds.setValue(0, 1);
    ds.setValue(1, QStringLiteral("收款"));
    ds.cancel();  // never written
    QCOMPARE(ds.recordCount(), 1);
    ds.append();
    ds.setValue(0, 1);
    ds.setValue(1, QStringLiteral("收款"));
    ds.post();
    QCOMPARE(books.scalar("select count(*) from 凭证分类").toInt(), 2);

    // A new row shows last until the query runs again.
    QCOMPARE(ds.recNo(), 1);
    ds.reopen();
    QCOMPARE(ds.value(QStringLiteral("分类名称")).toString(), QStringLiteral("收款"));

    ds.edit();
    ds.setValue(QStringLiteral("备注"), QStringLiteral("改过"));
    ds.cancel();
    QVERIFY(ds.value(QStringLiteral("备注")).isNull());
    ds.edit();
    ds.setValue(QStringLiteral("备注"), QStringLiteral("改过"));
    ds.post();
    QCOMPARE(books.scalar("select 备注 from 凭证分类 where 编号 = 1").toString(), QStringLiteral("改过"));

    ds.remove();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.value(0).toInt(), 2);
    QCOMPARE(books.scalar("select count(*) from 凭证分类").toInt(), 1);

    // Statements without rows report what they changed.
    Dataset upd(QStringLiteral("u"));
    upd.setConnectionName(DataModule1->ADOC);
    upd.setSql(QStringLiteral("update 凭证分类 set 编号 = 编号 + :step"));
    upd.setParam(QStringLiteral("step"), 10);
    QCOMPARE(upd.execSql(), 1);
    QCOMPARE(books.scalar("select 编号 from 凭证分类").toInt(), 12);
}

void TestPlatform::datasetLocateLookupBookmarks()
{
    TestBooks books;
    books.openDataModule();
    for (int i = 1; i <= 3; ++i)
        books.exec("insert into 日记帐菜单 (单位名称, 科目名称, 分类) values (?, ?, ?)",
                   {QStringLiteral("青石"), QStringLiteral("Bank%1").arg(i), i == 2 ? "现金" : "银行"});
    Dataset& ds = *DataModule1->ZhangCeC;
    ds.setSql(QStringLiteral("select * from 日记帐菜单 where 单位名称 = :u"));
    ds.setParam(QStringLiteral("u"), QStringLiteral("青石"));
    ds.open();
    QSignalSpy moved(&ds, &Dataset::currentChanged);

    QVERIFY(!ds.locate({"单位名称", "科目名称"}, {QStringLiteral("青石"), "BANK3"}));
    QVERIFY(ds.locate({"单位名称", "科目名称"}, {QStringLiteral("青石"), "BANK3"}, true));
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(moved.count(), 1);
    const Dataset::Bookmark bm = ds.bookmark();

    QCOMPARE(ds.lookup({"单位名称", "分类"}, {QStringLiteral("青石"), QStringLiteral("现金")}, "科目名称").toString(),
             QStringLiteral("Bank2"));
    QVERIFY(ds.lookup({"科目名称"}, {"Bank9"}, "分类").isNull());
    QCOMPARE(ds.recNo(), 2);  // a look-up does not move the cursor

    ds.first();
    ds.reopen();
    QVERIFY(ds.gotoBookmark(bm));
    QCOMPARE(ds.value(1).toString(), QStringLiteral("Bank3"));
    ds.remove();
    QVERIFY(!ds.gotoBookmark(bm));

    ds.first();
    QVERIFY(ds.bof());
    ds.next();
    ds.next();
    QVERIFY(ds.eof());
    QCOMPARE(ds.recNo(), 1);
}

void TestPlatform::refusedPostReachesHandlerWithDatabaseText()
{
    TestBooks books;
    books.openDataModule();
    MessageRecorder person;
    Dataset& ds = *DataModule1->ZhangCe;
    ds.setSql(QStringLiteral("select * from 日记帐"));
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("摘要"), QString(126, QChar(u'字')));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.contains("CHECK constraint failed"), qPrintable(person.messages[0].text));
    QCOMPARE(person.messages[0].title, QStringLiteral("松果簿"));
    QCOMPARE(person.messages[0].flags, 16);
    QCOMPARE(ds.state(), Dataset::State::Insert);  // the caller recovers
    ds.cancel();
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(books.scalar("select count(*) from 日记帐").toInt(), 0);
}

void TestPlatform::transactionRollsBackEverything()
{
    TestBooks books;
    books.openDataModule();
    Dataset& upd = *DataModule1->SqlUpdate;
    try {
        Transaction t(DataModule1->ADOC);
        upd.setSql(QStringLiteral("insert into 结算方式 (编号) values (1)"));
        upd.execSql();
        {
            Transaction inner(DataModule1->ADOC);
            upd.setSql(QStringLiteral("insert into 结算方式 (编号) values (2)"));
            upd.execSql();
            inner.commit();
        }
        upd.setSql(QStringLiteral("insert into 结算方式 (结算名称) values (:n)"));
        upd.setParam(QStringLiteral("n"), QString(113, QChar(u'长')));
        upd.execSql();
        t.commit();
        QFAIL("an over-long name must be refused");
    } catch (const DbError&) {
    }
    QCOMPARE(books.scalar("select count(*) from 结算方式").toInt(), 0);
}

void TestPlatform::gridShowsAmountsAndFollowsTheCursor()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 日记帐 (凭证编号, 借方, 贷方) values (1, 1234.5, 0), (2, null, 0.1), (3, 2.675, null)");
    Dataset& ds = *DataModule1->ZhangCe;
    ds.setSql(QStringLiteral("select * from 日记帐 order by 凭证编号"));
    ds.open();
    DbGrid grid;
    grid.setDataset(&ds);
    const QAbstractItemModel* m = grid.model();
    auto shown = [m](int row, int col) { return m->data(m->index(row, col), Qt::DisplayRole).toString(); };
    QCOMPARE(m->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("借方"));
    QCOMPARE(shown(0, 4), QStringLiteral("1234.50"));
    QCOMPARE(shown(0, 5), QString());  // a zero amount stays blank
    QCOMPARE(shown(1, 4), QString());
    QCOMPARE(shown(1, 5), QStringLiteral("0.10"));
    QCOMPARE(shown(2, 4), QStringLiteral("2.68"));
    QCOMPARE(shown(2, 2), QStringLiteral("3"));

    grid.selectRow(2);
    QCOMPARE(ds.recNo(), 2);
    ds.first();
    QCOMPARE(grid.currentIndex().row(), 0);
    QVERIFY(!(m->flags(m->index(0, 3)) & Qt::ItemIsEditable));
    grid.setColumnReadOnly(3, false);
    QVERIFY(m->flags(m->index(0, 3)) & Qt::ItemIsEditable);
}

void TestPlatform::readNumber_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("whole");
    QTest::addColumn<double>("amount");
    QTest::newRow("empty number") << 3 << "" << 0 << 0.0;
    QTest::newRow("number") << 3 << "42" << 42 << 42.0;
    QTest::newRow("empty money") << 4 << "" << 0 << 0.0;
    QTest::newRow("money") << 4 << "1234.56" << 1234 << 1234.56;
    QTest::newRow("money without decimals") << 4 << "500" << 500 << 500.0;
}

void TestPlatform::readNumber()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, whole);
    QFETCH(double, amount);
    EditX e(nullptr, 1, kind);
    e.setText(text);
    const NumberRecord r = e.ReadNumber();
    QCOMPARE(r.whole, whole);
    QCOMPARE(r.whole2, whole);
    QCOMPARE(r.amount, amount);
}

void TestPlatform::inputKindsFilterTyping()
{
    EditX number(nullptr, 1, EditX::WholeNumber, 5);
    QTest::keyClicks(&number, "12a.3456");
    QCOMPARE(number.text(), QStringLiteral("12345"));  // letters and points refused, five at most

    EditX money(nullptr, 1, EditX::Money);
    QTest::keyClicks(&money, "1x2.345");
    QCOMPARE(money.text(), QStringLiteral("12.34"));   // two decimals at most
}

void TestPlatform::arrowsMoveThroughPlacesAndWrap()
{
    QDialog dlg;
    // Created out of order: the places decide the order, not the creation.
    auto* third = new EditX(&dlg, 3);
    auto* first = new EditX(&dlg, 1);
    auto* second = new EditX(&dlg, 2);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    first->setFocus();
    second->setText(QStringLiteral("abc"));
    QTest::keyClick(first, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), second);
    QCOMPARE(second->selectedText(), QStringLiteral("abc"));
    QTest::keyClick(second, Qt::Key_Down);
    QTest::keyClick(third, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), first);  // last to first
    QTest::keyClick(first, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), third);  // first to last
}

void TestPlatform::escapeClosesTheDialog()
{
    QDialog dlg;
    auto* field = new EditX(&dlg, 1);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy rejected(&dlg, &QDialog::rejected);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dlg.isVisible());
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
