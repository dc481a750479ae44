// The platform layer: number formats, the dataset, the input field.

#include "DrawnTexts.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/MsgBox.h"
#include "core/DataModule.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void formatFloat_data();
    void formatFloat();
    void formatCents_data();
    void formatCents();
    void centsAreExact();
    void amountsOfCentsAreThoseCentsAndNoOthers_data();
    void amountsOfCentsAreThoseCentsAndNoOthers();
    void amountsAreStoredInWholeCents_data();
    void amountsAreStoredInWholeCents();
    void amountsOutOfRangeAreRefused_data();
    void amountsOutOfRangeAreRefused();

    void datasetEditing();
    void datasetLocateLookupBookmarks();
    void refusedPostReachesHandlerWithDatabaseText();
    void transactionRollsBackEverything();
    void computedFieldFollowsTheRows();
    void gridShowsAmountsAndFollowsTheCursor();
    void gridDrawsNumbersWhole();
    void gridModelKeepsQtsRules();
    void refusedGridEditIsReportedAndTakenBack();
    void lookupOfAnUnknownFieldFails();

    void readNumber_data();
    void readNumber();
    void inputKindsFilterTyping();
    void programTextIsNeverCut();
    void limitKeepsWholeCharacters_data();
    void limitKeepsWholeCharacters();
    void amountFromFieldToBook_data();
    void amountFromFieldToBook();
    void arrowsMoveThroughPlacesAndWrap();
    void escapeClosesTheDialog();
    void passwordPromptShowsStars();
};

namespace {

// What a person does to put text into a field.
enum class Entry { Keys, Paste, Menu, InputMethod, Drop };

QMenu* openContextMenu(QWidget* w)
{
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(w, &ev);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Gives text to the field the way a person would: typed (ASCII only),
// pasted with Ctrl+V or the context menu, committed by an input method, or
// dropped; replaces the selection, if any.
void enter(EditX& field, Entry how, const QString& text)
{
    switch (how) {
    case Entry::Keys:
        QTest::keyClicks(&field, text);
        break;
    case Entry::Paste:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        break;
    case Entry::Menu: {
        QGuiApplication::clipboard()->setText(text);
        QMenu* menu = openContextMenu(&field);
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste") || a->text().startsWith(QLatin1String("&Paste")))
                paste = a;
        QVERIFY(paste);
        paste->trigger();
        menu->close();
        break;
    }
    case Entry::InputMethod: {
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(&field, &ev);
        break;
    }
    case Entry::Drop: {
        QMimeData mime;
        mime.setText(text);
        const QPoint at(field.width() - 2, 4);
        QDragEnterEvent enterEv(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &enterEv);
        QDropEvent dropEv(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &dropEv);
        QVERIFY(dropEv.isAccepted());
        break;
    }
    }
}

bool hasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

}  // namespace

Q_DECLARE_METATYPE(Entry)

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
    QTest::newRow("largest amount") << "#,###,###,###0.00" << 9999999999999.99 << "9,999,999,999,999.99";
    QTest::newRow("largest amount, short pattern") << "#,###,##0.00" << 9999999999999.99 << "9,999,999,999,999.99";
    QTest::newRow("minus zero") << "#,###,##0.00" << -0.0 << "0.00";
    QTest::newRow("negative that rounds to zero") << "#,###,##0.00" << -0.004 << "0.00";
    QTest::newRow("exact tie in a 13-digit amount") << "#,###,###,###0.00" << 1234567890123.125
                                                   << "1,234,567,890,123.13";
    QTest::newRow("exact tie above 10^15") << "#,###,##0.00" << 1e15 + 0.125 << "1,000,000,000,000,000.13";
    QTest::newRow("a sum of 14 digits keeps its cents") << "#,###,##0.00" << 12345678901234.56
                                                       << "12,345,678,901,234.56";
    QTest::newRow("sum of 10^17") << "#,###,###,###0.00" << 1e17 << "100,000,000,000,000,000.00";
    QTest::newRow("sum below -9.2e16") << "#,###,##0.00" << -9.3e16 << "-93,000,000,000,000,000.00";
    QTest::newRow("every digit of a sum above 2^53") << "#,###" << 123456789012345680.0 << "123,456,789,012,345,680";
    QTest::newRow("beyond 64 bits") << "#,###,##0.00" << 18446744073709551616.0
                                    << "18,446,744,073,709,551,616.00";
    QTest::newRow("inf is empty") << "#,###,##0.00" << std::numeric_limits<double>::infinity() << "";
    QTest::newRow("-inf is empty") << "#,###,###,###0.00" << -std::numeric_limits<double>::infinity() << "";
    QTest::newRow("nan is empty") << "#,###,##0.00" << std::numeric_limits<double>::quiet_NaN() << "";
}

void TestPlatform::formatFloat()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(pattern, value), expected);
}

void TestPlatform::formatCents_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands") << "#,###,###,###0.00" << qint64(123456789) << "1,234,567.89";
    QTest::newRow("a cent") << "#,###,##0.00" << qint64(1) << "0.01";
    QTest::newRow("minus a cent") << "#,###,##0.00" << qint64(-1) << "-0.01";
    QTest::newRow("zero") << "#,###,###,##0.00" << qint64(0) << "0.00";
    // Ten of the largest amounts: 10^16 - 10 cents, beyond what a double holds to the cent.
    QTest::newRow("ten of the largest amounts") << "#,###,###,##0.00" << qint64(9999999999999990LL)
                                                << "99,999,999,999,999.90";
    QTest::newRow("one cent above 2^53") << "#,###,##0.00" << qint64(9007199254740993LL) << "90,071,992,547,409.93";
    QTest::newRow("the largest sum") << "#,###,##0.00" << std::numeric_limits<qint64>::max()
                                     << "92,233,720,368,547,758.07";
    QTest::newRow("the most negative sum") << "#,###,##0.00" << std::numeric_limits<qint64>::min()
                                           << "-92,233,720,368,547,758.08";
    QTest::newRow("whole numbers round half away from zero") << "#,###" << qint64(149950) << "1,500";
    QTest::newRow("whole numbers, below the half") << "#,###" << qint64(149949) << "1,499";
    QTest::newRow("whole numbers, negative half") << "#,###" << qint64(-250) << "-3";
    QTest::newRow("zero with #,### is empty") << "#,###" << qint64(40) << "";
    QTest::newRow("more decimals than cents") << "0.000" << qint64(-12345) << "-123.450";
    QTest::newRow("no zero before the point") << "#,###.00" << qint64(-5) << "-.05";
    QTest::newRow("zeros before the point, grouped") << "0,000.00" << qint64(123) << "0,001.23";
}

void TestPlatform::formatCents()
{
    QFETCH(QString, pattern);
    QFETCH(qint64, cents);
    QFETCH(QString, expected);
    QCOMPARE(FormatCents(pattern, cents), expected);
    // Within what a double holds to the cent, both formats agree.
    if (cents > -(qint64(1) << 53) && cents < (qint64(1) << 53))
        QCOMPARE(FormatFloat(pattern, FromCents(cents)), expected);
}

void TestPlatform::centsAreExact()
{
    QCOMPARE(ToCents(0.1) + ToCents(0.2) - ToCents(0.3), 0);
    QCOMPARE(ToCents(1.005), 101);  // 1.005 as a decimal, not 1.00499999...
    QCOMPARE(ToCents(-0.015), -2);
    QCOMPARE(ToCents(123456789.12), 12345678912LL);
    QCOMPARE(ToCents(12345678901234.56), 1234567890123456LL);  // a sum above any amount keeps its cents
    QCOMPARE(ToCents(9.2e16), 9200000000000000000LL);
    QCOMPARE(ToCents(QVariant()), 0);                   // NULL
    QCOMPARE(ToCents(QVariant(QString())), 0);
    QCOMPARE(ToCents(QVariant(12.345)), 1235);
    QCOMPARE(ScaledRound(2.5, 0), 3);
    QCOMPARE(ScaledRound(-2.5, 0), -3);
    QCOMPARE(ScaledRound(1234.0, -2), 12);
    // No cents without a number: these throw instead of giving some value.
    QVERIFY_THROWS_EXCEPTION(DbError, ToCents(std::numeric_limits<double>::infinity()));
    QVERIFY_THROWS_EXCEPTION(DbError, ToCents(std::numeric_limits<double>::quiet_NaN()));
    QVERIFY_THROWS_EXCEPTION(DbError, ToCents(1e17));  // 10^19 cents do not fit in 64 bits
    QVERIFY_THROWS_EXCEPTION(DbError, ToCents(QVariant(QStringLiteral("abc"))));
    QVERIFY_THROWS_EXCEPTION(DbError, ScaledRound(1.0, 19));
}

void TestPlatform::amountsOfCentsAreThoseCentsAndNoOthers_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::newRow("0") << qint64(0);
    QTest::newRow("0.01") << qint64(1);
    QTest::newRow("-0.01") << qint64(-1);
    QTest::newRow("1.01, also 1.005") << qint64(101);
    QTest::newRow("2.68, also 2.675") << qint64(268);
    QTest::newRow("the widest amount") << kAmountLimitCents - 1;
    QTest::newRow("the widest debt") << -(kAmountLimitCents - 1);
}

// The two limits are the first and the last double of the cents: one step
// further either way is the next cent.
void TestPlatform::amountsOfCentsAreThoseCentsAndNoOthers()
{
    QFETCH(qint64, cents);
    const CentsRange range = AmountsOfCents(cents);
    const double inf = std::numeric_limits<double>::infinity();
    QVERIFY(range.first <= FromCents(cents) && FromCents(cents) <= range.last);
    QCOMPARE(ToCents(range.first), cents);
    QCOMPARE(ToCents(range.last), cents);
    QCOMPARE(ToCents(std::nextafter(range.first, -inf)), cents - 1);
    QCOMPARE(ToCents(std::nextafter(range.last, inf)), cents + 1);
}

void TestPlatform::amountsAreStoredInWholeCents_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("wide");    // "#,###,###,###0.00"
    QTest::addColumn<QString>("narrow");  // "#,###,##0.00"
    QTest::newRow("half a cent") << 0.005 << qint64(1) << "0.01" << "0.01";
    QTest::newRow("three decimals") << 12.345 << qint64(1235) << "12.35" << "12.35";
    QTest::newRow("negative half a cent") << -0.005 << qint64(-1) << "-0.01" << "-0.01";
    QTest::newRow("minus zero") << -0.0 << qint64(0) << "0.00" << "0.00";
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << qint64(30) << "0.30" << "0.30";
    QTest::newRow("2.675") << 2.675 << qint64(268) << "2.68" << "2.68";
    QTest::newRow("largest amount") << 9999999999999.99 << qint64(999999999999999) << "9,999,999,999,999.99"
                                    << "9,999,999,999,999.99";
    QTest::newRow("largest negative amount") << -9999999999999.99 << qint64(-999999999999999)
                                             << "-9,999,999,999,999.99" << "-9,999,999,999,999.99";
    QTest::newRow("exact tie at the cent of 13 digits") << 1234567890123.125 << qint64(123456789012313)
                                                        << "1,234,567,890,123.13" << "1,234,567,890,123.13";
}

// What is written for an amount is whole cents, reads back as the same cents
// and shows as the cashier typed it.
void TestPlatform::amountsAreStoredInWholeCents()
{
    QFETCH(double, amount);
    QFETCH(qint64, cents);
    QFETCH(QString, wide);
    QFETCH(QString, narrow);
    const double stored = StoredAmount(amount);
    QCOMPARE(stored, FromCents(cents));
    QVERIFY(!std::signbit(stored) || cents < 0);
    QCOMPARE(ToCents(stored), cents);
    QCOMPARE(ToCents(QVariant(stored)), cents);
    QCOMPARE(FormatFloat(QStringLiteral("#,###,###,###0.00"), stored), wide);
    QCOMPARE(FormatFloat(QStringLiteral("#,###,##0.00"), stored), narrow);
    QCOMPARE(StoredAmount(stored), stored);  // storing again changes nothing
}

void TestPlatform::amountsOutOfRangeAreRefused_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("message");
    QTest::newRow("14 digits") << 1e13 << QStringLiteral("金额超出范围：10000000000000");
    QTest::newRow("14 digits, negative") << -12345678901234.5 << QStringLiteral("金额超出范围：-12345678901234.5");
    QTest::newRow("rounds up to 14 digits") << 9999999999999.996 << QStringLiteral("金额超出范围：9999999999999.996");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QStringLiteral("金额超出范围：inf");
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << QStringLiteral("金额超出范围：-inf");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("金额超出范围：nan");
}

void TestPlatform::amountsOutOfRangeAreRefused()
{
    QFETCH(double, amount);
    QFETCH(QString, message);
    try {
        StoredAmount(amount);
        QFAIL("the amount must be refused");
    } catch (const DbError& e) {
        QCOMPARE(e.text(), message);
    }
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

// A running sum of 借方 computed from the rows: placed among the fields,
// never written, computed again from a row written, removed or appended on,
// going on from the row above.
void TestPlatform::computedFieldFollowsTheRows()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 日记帐 (凭证编号, 借方) values (1, 10), (2, 5), (3, 1)");
    Dataset& ds = *DataModule1->ZhangCe;
    QList<int> froms;  // where each computation started
    auto runningSum = [&froms](const QStringList& fields, const QVector<QVariantList>& rows, int from) {
        froms << from;
        const int debit = int(fields.indexOf(QStringLiteral("借方")));
        const int sumAt = int(fields.indexOf(QStringLiteral("累计")));
        QVariantList sums;
        qint64 sum = from > 0 ? rows[from - 1][sumAt].toLongLong() : 0;
        for (int r = from; r < rows.size(); ++r)
            sums << (sum += ToCents(rows[r].value(debit)));
        return sums;
    };
    ds.setSql(QStringLiteral("select * from 日记帐 order by 凭证编号"));
    ds.setComputedField(QStringLiteral("累计"), 1, runningSum);
    ds.open();
    QCOMPARE(froms, QList<int>{0});
    QCOMPARE(ds.fieldCount(), 18);
    QCOMPARE(ds.fieldName(1), QStringLiteral("累计"));
    QCOMPARE(ds.fieldName(2), QStringLiteral("日"));
    QCOMPARE(ds.valueAt(0, 1).toLongLong(), 1000);
    QCOMPARE(ds.valueAt(2, 1).toLongLong(), 1600);

    ds.moveTo(1);
    ds.edit();
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("累计"), 0));
    ds.setValue(QStringLiteral("借方"), 7);
    ds.post();  // the statement names no computed field, or the book would refuse it
    QCOMPARE(books.scalar("select 借方 from 日记帐 where 凭证编号 = 2").toDouble(), 7.0);
    QCOMPARE(ds.valueAt(0, 1).toLongLong(), 1000);
    QCOMPARE(ds.valueAt(1, 1).toLongLong(), 1700);
    QCOMPARE(ds.valueAt(2, 1).toLongLong(), 1800);
    ds.moveTo(0);
    ds.remove();
    QCOMPARE(ds.valueAt(0, 1).toLongLong(), 700);
    QCOMPARE(ds.valueAt(1, 1).toLongLong(), 800);
    books.exec("insert into 日记帐 (凭证编号, 借方) values (4, 0.25)");
    QVERIFY(ds.appendStored(books.scalar("select max(rowid) from 日记帐").toLongLong()));
    QCOMPARE(ds.valueAt(2, 1).toLongLong(), 825);
    QCOMPARE(ds.valueAt(1, 1).toLongLong(), 800);
    QCOMPARE(froms, (QList<int>{0, 1, 0, 2}));

    // Another statement has no computed field until it is given one.
    ds.setSql(QStringLiteral("select * from 日记帐"));
    ds.open();
    QCOMPARE(ds.fieldCount(), 17);
    QCOMPARE(ds.fieldIndex(QStringLiteral("累计")), -1);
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

// A number too wide for its cell is drawn smaller, never cut with "…"; one
// that fits keeps the grid's font, and texts are still cut as Qt cuts them.
void TestPlatform::gridDrawsNumbersWhole()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 日记帐 (凭证编号, 摘要, 借方) values (1, '很长很长很长很长很长很长很长的摘要', 9999999999999.99),"
               " (2, '短', 1234.5)");
    Dataset& ds = *DataModule1->ZhangCe;
    ds.setSql(QStringLiteral("select 凭证编号, 摘要, 借方 from 日记帐 order by 凭证编号"));
    ds.open();
    DbGrid grid;
    grid.setFont(SongFont(15));
    grid.setDataset(&ds);
    grid.resize(400, 150);
    grid.setColumnWidth(1, 96);
    grid.setColumnWidth(2, 96);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QList<DrawnText> drawn = DrawnTexts(&grid);
    // What is drawn in a cell: its pieces of text one after the other, the
    // font of the first, the box around them all.
    auto cellAt = [&](int row, int column) {
        const QRect at = grid.visualRect(grid.model()->index(row, column));
        return QRect(grid.viewport()->mapTo(&grid, at.topLeft()), at.size());
    };
    auto inCell = [&](int row, int column) {
        const QRect cell = cellAt(row, column);
        DrawnText all;
        for (const DrawnText& t : drawn)
            if (cell.contains(t.box.center().toPoint())) {
                if (all.text.isEmpty())
                    all.font = t.font;
                all.text += t.text;
                all.box |= t.box;
            }
        return all;
    };
    const DrawnText largest = inCell(0, 2);
    QCOMPARE(largest.text, QStringLiteral("9999999999999.99"));
    const QRect cell = cellAt(0, 2);
    QVERIFY2(largest.box.left() >= cell.left() && largest.box.right() <= cell.right() + 1,
             qPrintable(QStringLiteral("%1 to %2 in %3 to %4").arg(largest.box.left()).arg(largest.box.right())
                            .arg(cell.left()).arg(cell.right())));
    QVERIFY(QFontInfo(largest.font).pixelSize() < 15);
    const DrawnText small = inCell(1, 2);
    QCOMPARE(small.text, QStringLiteral("1234.50"));
    QCOMPARE(QFontInfo(small.font).pixelSize(), 15);
    QVERIFY(inCell(0, 1).text.endsWith(QChar(0x2026)));  // a text is cut as before
}

// A model tester watches the grid's model through everything a cashier's
// window does with its dataset; it fails the test on the first broken rule.
void TestPlatform::gridModelKeepsQtsRules()
{
    TestBooks books;
    books.openDataModule();
    books.exec("insert into 凭证分类 (编号, 分类名称) values (1, '收款'), (2, '付款'), (3, '转帐')");
    Dataset ds(QStringLiteral("t"));
    ds.setConnectionName(DataModule1->ADOC);
    ds.setSql(QStringLiteral("select * from 凭证分类 order by 编号"));
    DbGrid grid;
    grid.setDataset(&ds);
    grid.show();
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModel* m = grid.model();

    ds.open();
    QCOMPARE(m->rowCount(), 3);
    grid.selectRow(1);
    QCOMPARE(ds.recNo(), 1);

    ds.append();
    QCOMPARE(m->rowCount(), 4);
    ds.setValue(QStringLiteral("编号"), 4);
    ds.setValue(QStringLiteral("分类名称"), QStringLiteral("其他"));
    ds.post();
    QCOMPARE(m->data(m->index(3, 1)).toString(), QStringLiteral("其他"));

    ds.append();
    ds.setValue(QStringLiteral("编号"), 5);
    ds.cancel();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(books.scalar("select count(*) from 凭证分类").toInt(), 4);  // the cancelled row was never written

    ds.first();
    ds.edit();
    ds.setValue(QStringLiteral("分类名称"), QStringLiteral("改过"));
    ds.cancel();
    QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("收款"));
    ds.edit();
    ds.setValue(QStringLiteral("备注"), QStringLiteral("常用"));
    ds.post();

    grid.setColumnReadOnly(1, false);
    QVERIFY(m->setData(m->index(2, 1), QStringLiteral("转账"), Qt::EditRole));
    QCOMPARE(books.scalar("select 分类名称 from 凭证分类 where 编号 = 3").toString(), QStringLiteral("转账"));

    ds.moveTo(1);
    ds.remove();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(grid.currentIndex().row(), ds.recNo());
    ds.last();
    ds.remove();  // the last row
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(grid.currentIndex().row(), ds.recNo());

    ds.reopen();
    QCOMPARE(m->rowCount(), 2);
    ds.setSql(QStringLiteral("select * from 凭证分类 where 编号 > :n"));  // closes
    QCOMPARE(m->rowCount(), 0);
    ds.setParam(QStringLiteral("n"), 100);
    ds.open();
    QCOMPARE(m->rowCount(), 0);
    ds.append();
    ds.cancel();  // the only row
    QCOMPARE(m->rowCount(), 0);
    ds.close();
}

// A cashier types an over-long 摘要 into the grid and presses Enter: the
// database refuses it, the refusal is shown once, the cell shows the old text
// again and the grid stays usable.
void TestPlatform::refusedGridEditIsReportedAndTakenBack()
{
    TestBooks books;
    books.openDataModule();
    MessageRecorder person;
    books.exec("insert into 日记帐 (凭证编号, 摘要) values (1, '房租'), (2, '水费')");
    Dataset& ds = *DataModule1->ZhangCe;
    ds.setSql(QStringLiteral("select * from 日记帐 order by 凭证编号"));
    ds.open();
    DbGrid grid;
    grid.setDataset(&ds);
    const int summary = ds.fieldIndex(QStringLiteral("摘要"));
    grid.setColumnReadOnly(summary, false);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QModelIndex cell = grid.model()->index(0, summary);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QString(126, QChar(u'字')));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate hands the text over on the next turn of the loop

    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.contains("CHECK constraint failed"), qPrintable(person.messages[0].text));
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(grid.model()->data(cell).toString(), QStringLiteral("房租"));
    QCOMPARE(books.scalar("select 摘要 from 日记帐 where 凭证编号 = 1").toString(), QStringLiteral("房租"));

    // A change the program left pending is refused when the cashier moves on:
    // the error is shown, the cursor stays with the unsaved row and the grid
    // goes back to it.
    person.clear();
    ds.edit();
    ds.setValue(summary, QString(126, QChar(u'字')));
    grid.selectRow(1);
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(ds.recNo(), 0);
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCoreApplication::processEvents();
    QCOMPARE(grid.currentIndex().row(), 0);
    ds.cancel();
    grid.selectRow(1);
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(person.messages.size(), 1);
}

// A gate column that is misspelt must not read as "no password needed".
void TestPlatform::lookupOfAnUnknownFieldFails()
{
    TestBooks books;
    books.openDataModule();
    Dataset ds(QStringLiteral("t"));
    ds.setConnectionName(DataModule1->ADOC);
    ds.setSql(QStringLiteral("select * from 凭证分类"));
    ds.open();
    QVERIFY(ds.lookup({"编号"}, {1}, "分类名称").isNull());  // no such row: empty
    QVERIFY_THROWS_EXCEPTION(DbError, ds.lookup({"编号"}, {1}, "分类明称"));
    books.exec("insert into 凭证分类 (编号, 分类名称) values (1, '收款')");
    ds.reopen();
    QCOMPARE(ds.lookup({"编号"}, {1}, "分类名称").toString(), QStringLiteral("收款"));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.lookup({"编号"}, {1}, "分类明称"));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.lookup({"编码"}, {1}, "分类名称"));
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
    QTest::newRow("money ending in a point") << 4 << "12." << 12 << 12.0;
    QTest::newRow("money below one") << 4 << ".5" << 0 << 0.5;
    QTest::newRow("largest amount") << 4 << "9999999999999.99" << 2147483647 << 9999999999999.99;
    // Texts the program may set but no field takes read as nothing, never as inf or nan.
    QTest::newRow("inf") << 4 << "inf" << 0 << 0.0;
    QTest::newRow("nan") << 4 << "nan" << 0 << 0.0;
    QTest::newRow("exponent") << 4 << "1e5" << 0 << 0.0;
    QTest::newRow("hexadecimal") << 3 << "0x10" << 0 << 0.0;
    QTest::newRow("negative") << 4 << "-5" << 0 << 0.0;
    QTest::newRow("three decimals") << 4 << "12.345" << 0 << 0.0;
    QTest::newRow("point in a whole number") << 3 << "12.5" << 0 << 0.0;
    QTest::newRow("thousands separator") << 4 << "1,000" << 0 << 0.0;
    QTest::newRow("only a point") << 4 << "." << 0 << 0.0;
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

// Text read from the books is shown and saved whole, whatever the limit;
// the limit holds for what the cashier adds.
void TestPlatform::programTextIsNeverCut()
{
    const QString summary = QString(112, QChar(u'摘'));
    EditX field(nullptr, 1, EditX::Text, 38);
    QCOMPARE(field.maxLength(), 38);
    field.setText(summary);
    QCOMPARE(field.text(), summary);

    field.end(false);
    enter(field, Entry::InputMethod, QStringLiteral("要"));
    QCOMPARE(field.text(), summary);  // full: nothing more goes in
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), summary.left(111));  // taking away is always possible
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field.text(), summary);  // and undoing that brings back all of it

    // A half character is never handed out, not even from the program.
    field.setText(QStringLiteral("甲") + QChar(0xD83D) + QStringLiteral("乙"));
    QCOMPARE(field.text(), QStringLiteral("甲乙"));
}

void TestPlatform::limitKeepsWholeCharacters_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<Entry>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const QString nine = QStringLiteral("一二三四五六七八九");
    const QString ten = nine + QStringLiteral("十");
    const QString emoji = QStringLiteral("😀");
    const QChar lone(0xD83D);
    QTest::newRow("emoji is one character") << 10 << "" << Entry::Paste << nine + emoji << nine + emoji;
    QTest::newRow("emoji that does not fit goes whole") << 10 << "" << Entry::Paste << ten + emoji << ten;
    QTest::newRow("input method, emoji fits") << 10 << "" << Entry::InputMethod << nine + emoji << nine + emoji;
    QTest::newRow("input method, emoji does not fit") << 10 << "" << Entry::InputMethod << ten + emoji << ten;
    QTest::newRow("context menu paste") << 10 << "" << Entry::Menu << ten + emoji << ten;
    QTest::newRow("drop") << 10 << "" << Entry::Drop << ten + emoji << ten;
    QTest::newRow("paste keeps what fits") << 5 << "甲乙" << Entry::Paste << QStringLiteral("一二三四")
                                           << QStringLiteral("甲乙一二三");
    QTest::newRow("typing stops at the limit") << 5 << "" << Entry::Keys << "abcdefg" << "abcde";
    QTest::newRow("emoji after a full field") << 3 << "ab" << Entry::InputMethod << emoji + emoji << "ab" + emoji;
    QTest::newRow("emoji in the field count one each") << 3 << emoji + emoji << Entry::Keys << "ab" << emoji + emoji + "a";
    QTest::newRow("lone surrogate dropped") << 10 << "" << Entry::Paste << QStringLiteral("一") + lone + "二"
                                            << QStringLiteral("一二");
    QTest::newRow("lone surrogate not counted") << 10 << "" << Entry::Paste << nine + lone + "十" + emoji << ten;
    QTest::newRow("only a lone surrogate") << 10 << "甲" << Entry::InputMethod << QString(lone) << "甲";
}

void TestPlatform::limitKeepsWholeCharacters()
{
    QFETCH(int, limit);
    QFETCH(QString, before);
    QFETCH(Entry, how);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    EditX field(nullptr, 1, EditX::Text, limit);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setText(before);
    field.end(false);
    enter(field, how, input);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(field.text(), expected);
    QVERIFY(!hasLoneSurrogate(field.text()));
}

void TestPlatform::amountFromFieldToBook_data()
{
    QTest::addColumn<Entry>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");  // the field's text afterwards
    QTest::addColumn<int>("beeps");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("wide");    // "#,###,###,###0.00"
    QTest::addColumn<QString>("narrow");  // "#,###,##0.00"
    // The field holds "7" and the cashier has selected it.
    QTest::newRow("pasted with separators") << Entry::Paste << "1,234,567.89" << "1234567.89" << 0
                                            << qint64(123456789) << "1,234,567.89" << "1,234,567.89";
    QTest::newRow("pasted, three decimals") << Entry::Paste << "1,234,567.891" << "7" << 1 << qint64(700) << "7.00"
                                            << "7.00";
    QTest::newRow("pasted thousand") << Entry::Paste << "1,000" << "1000" << 0 << qint64(100000) << "1,000.00"
                                     << "1,000.00";
    QTest::newRow("largest amount pasted") << Entry::Paste << "9,999,999,999,999.99" << "9999999999999.99" << 0
                                           << qint64(999999999999999) << "9,999,999,999,999.99"
                                           << "9,999,999,999,999.99";
    QTest::newRow("largest amount typed") << Entry::Keys << "9999999999999.99" << "9999999999999.99" << 0
                                          << qint64(999999999999999) << "9,999,999,999,999.99"
                                          << "9,999,999,999,999.99";
    QTest::newRow("14 digits typed") << Entry::Keys << "99999999999999" << "9999999999999" << 1
                                     << qint64(999999999999900) << "9,999,999,999,999.00" << "9,999,999,999,999.00";
    QTest::newRow("14 digits pasted") << Entry::Paste << "10000000000000" << "7" << 1 << qint64(700) << "7.00"
                                      << "7.00";
    QTest::newRow("exponent") << Entry::Paste << "1e5" << "7" << 1 << qint64(700) << "7.00" << "7.00";
    QTest::newRow("letters") << Entry::Paste << "abc" << "7" << 1 << qint64(700) << "7.00" << "7.00";
    QTest::newRow("negative") << Entry::Paste << "-5" << "7" << 1 << qint64(700) << "7.00" << "7.00";
    QTest::newRow("inf") << Entry::Paste << "inf" << "7" << 1 << qint64(700) << "7.00" << "7.00";
    QTest::newRow("comma as decimal point") << Entry::Paste << "1,00" << "7" << 1 << qint64(700) << "7.00"
                                            << "7.00";
    QTest::newRow("spreadsheet cell") << Entry::Paste << " 1,234.50\n" << "1234.50" << 0 << qint64(123450)
                                      << "1,234.50" << "1,234.50";
    QTest::newRow("third decimal typed") << Entry::Keys << "12.345" << "12.34" << 1 << qint64(1234) << "12.34"
                                         << "12.34";
    QTest::newRow("half a cent typed") << Entry::Keys << "0.005" << "0.00" << 1 << qint64(0) << "0.00" << "0.00";
    QTest::newRow("full-width input method") << Entry::InputMethod << QStringLiteral("１２３。４５") << "123.45" << 0
                                             << qint64(12345) << "123.45" << "123.45";
}

// From what the cashier types or pastes to what is stored and printed.
void TestPlatform::amountFromFieldToBook()
{
    QFETCH(Entry, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    QFETCH(qint64, cents);
    QFETCH(QString, wide);
    QFETCH(QString, narrow);
    MessageRecorder person;
    EditX field(nullptr, 1, EditX::Money);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setText(QStringLiteral("7"));
    field.selectAll();
    enter(field, how, input);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(field.text(), shown);
    QCOMPARE(person.beeps, beeps);
    const double stored = StoredAmount(field.ReadNumber().amount);
    QCOMPARE(ToCents(stored), cents);
    QCOMPARE(FormatFloat(QStringLiteral("#,###,###,###0.00"), stored), wide);
    QCOMPARE(FormatFloat(QStringLiteral("#,###,##0.00"), stored), narrow);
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

// The prompt of a password, as the program shows it without a test's stand-in.
void TestPlatform::passwordPromptShowsStars()
{
    QString shown;
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll.stop();
        auto* field = dlg->findChild<QLineEdit*>();
        field->setText(QStringLiteral("pw密"));
        shown = field->displayText();
        dlg->accept();
    });
    poll.start();
    QString typed;
    QVERIFY(InputQuery(QStringLiteral("密码"), QStringLiteral("请输入密码！"), typed, true));
    QCOMPARE(shown, QStringLiteral("***"));
    QCOMPARE(typed, QStringLiteral("pw密"));
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
