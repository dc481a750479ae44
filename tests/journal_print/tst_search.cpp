// The journal search, from the cashier's side: 查找 in the journal window,
// criteria switched on or off and typed, a span picked on the calendars,
// 确定; then the rows the search report prints, read back from a PDF.

#include "JournalFixture.h"
#include "PrintedPages.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal/JournalWindow.h"
#include "journal_print/JournalSearchDialog.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "platform/Report.h"
#include "shell/Startup.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCash = QStringLiteral("现金");
const QString kBank = QStringLiteral("工行");

struct Row {
    QString account;
    QDate date;
    int voucher;
    QString category, method;
    QVariant debit, credit;  // stored as given: a null is an empty amount
    QString summary;
};

void write(JournalBooks& books, const Row& r, const QString& unit = QString())
{
    books.exec("insert into 日记帐 (月, 日, 凭证编号, 摘要, 借方, 贷方, 方向, 凭证分类, 结算方式, 操作员, 单位名称, 科目名称,"
               " 结帐, 年, 日期) values (?, ?, ?, ?, ?, ?, '借', ?, ?, '石头人', ?, ?, 0, ?, ?)",
               {r.date.month(), r.date.day(), r.voucher, r.summary, r.debit, r.credit, r.category, r.method,
                unit.isEmpty() ? St.UnitName : unit, r.account, r.date.year(), r.date.toString("yyyy-MM-dd")});
}

// What the cashier sets in the dialog; an empty text leaves a field empty,
// a switch named in `off` is clicked off.
// What was typed, field by field; the fields left out of a row are empty.
struct Typed {
    QString category{}, method{}, voucher{}, debit{}, credit{};
    QStringList off{};
    QDate from = QDate(2004, 1, 1), to = QDate(2004, 3, 15);
};

struct Found {
    int previews = 0;
    QStringList rows;          // 科目名称:摘要 in the order of the report
    int reportRows = 0;
    QList<PrintedPage> pages;  // when printed to PDF
};

// Fills the dialog as typed and presses 确定, once per Typed, in one opening.
QList<Found> searchAll(JournalBooks& books, const QList<Typed>& presses, const QString& pdf = QString())
{
    JournalWindow* journal = books.openJournal();
    QList<Found> out;
    SetPreviewHandler([&](Report& r) {
        Found& f = out.last();
        ++f.previews;
        f.reportRows = r.rowCount();
        const ReportRows& rows = *r.rows();
        const int account = rows.column(QStringLiteral("科目名称"));
        const int summary = rows.column(QStringLiteral("摘要"));
        for (int i = 0; i < rows.count(); ++i)
            f.rows << rows.value(i, account).toString() + ':' + rows.value(i, summary).toString();
        if (!pdf.isEmpty())
            f.pages = PrintToPdf(r, pdf);
        return 0;
    });
    SetShowModalHandler([&](QDialog* d) {
        auto* f = qobject_cast<JournalSearchDialog*>(d);
        if (!f)
            return int(QDialog::Rejected);
        for (const Typed& t : presses) {
            out << Found{};
            f->categoryBox->setCurrentIndex(f->categoryBox->findText(t.category));
            f->methodBox->setCurrentIndex(f->methodBox->findText(t.method));
            f->voucherEdit->setText(t.voucher);
            f->debitEdit->setText(t.debit);
            f->creditEdit->setText(t.credit);
            const QList<QPair<QString, QCheckBox*>> switches = {{"凭证分类", f->categoryCheck}, {"结算方式", f->methodCheck},
                                                                {"凭证编号", f->voucherCheck}, {"借方", f->debitCheck},
                                                                {"贷方", f->creditCheck}};
            for (const auto& [name, box] : switches)
                if (box->isChecked() == t.off.contains(name))
                    box->click();
            f->fromCalendar->setSelectedDate(t.from);
            f->toCalendar->setSelectedDate(t.to);
            f->okButton->click();
        }
        return int(QDialog::Rejected);
    });
    journal->buttonClicked(ListCommand::Search);
    SetShowModalHandler({});
    SetPreviewHandler({});
    return out;
}

Found search(JournalBooks& books, const Typed& typed, const QString& pdf = QString())
{
    return searchAll(books, {typed}, pdf).value(0);
}

// The unit's entries of January to March 2004 in two accounts, and one of another unit.
void sixEntries(JournalBooks& books)
{
    books.addAccount(kCash, kCash);
    books.addAccount(kBank, QStringLiteral("基本户"));
    for (const char* name : {"收款凭证", "付款凭证", "O'Brien 凭证"})
        books.exec("insert into 凭证分类 (编号, 分类名称) values ((select count(*) + 1 from 凭证分类), ?)",
                   {QString::fromUtf8(name)});
    for (const char* name : {"现金", "支票", "转帐", "电汇"})
        books.exec("insert into 结算方式 (编号, 结算名称) values ((select count(*) + 1 from 结算方式), ?)",
                   {QString::fromUtf8(name)});
    DataModule1->SetFenLei->reopen();
    DataModule1->SetJieShuan->reopen();
    const QVariant empty;
    write(books, {kCash, QDate(2004, 1, 5), 1, "收款凭证", "现金", 100.0, empty, "现金收款"});
    write(books, {kCash, QDate(2004, 1, 10), 2, "付款凭证", "现金", empty, 30.0, "现金付款"});
    write(books, {kCash, QDate(2004, 2, 3), 1, "收款凭证", "支票", 10.0, empty, "提现收入"});
    write(books, {kBank, QDate(2004, 1, 5), 1, "付款凭证", "支票", empty, 10.0, "提取现金"});
    write(books, {kBank, QDate(2004, 1, 20), 2, "收款凭证", "转帐", 10.01, empty, "货款"});
    write(books, {kBank, QDate(2004, 2, 10), 1, "O'Brien 凭证", "电汇", 5.0, 0.0, "汇入"});
    write(books, {kCash, QDate(2004, 1, 5), 1, "收款凭证", "现金", 100.0, empty, "别的单位"}, "别的单位");
}

}  // namespace

Q_DECLARE_METATYPE(Typed)

namespace {

// The column rules of the report, mm on the paper.
const QList<double> kColumnRules = {10.7, 26.5, 37.1, 47.7, 71.5, 177.3, 206.5, 235.6, 259.4, 283.2};

const QStringList kAllSix = {"工行:提取现金", "工行:货款", "工行:汇入", "现金:现金收款", "现金:现金付款", "现金:提现收入"};

}  // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void criteria_data();
    void criteria();
    void dateSpan_data();
    void dateSpan();
    void datesTheWrongWayRound();
    void nothingFound();
    void pressingAgainSearchesAgain();
    void dialogOpensReady();
    void switchesGreyTheirInputs();
    void reportOnPaper();
    void amountsAreFoundAsPrinted_data();
    void amountsAreFoundAsPrinted();
    void sumsBeyondWhatADoubleHolds();
    void selectiveSearchesReadOnlyWhatTheyFind_data();
    void selectiveSearchesReadOnlyWhatTheyFind();

private:
    QTemporaryDir m_dir;
};

void TestSearch::init()
{
    InstallFontSubstitutions();
}

void TestSearch::cleanup()
{
    SetShowModalHandler({});
    SetPreviewHandler({});
}

void TestSearch::criteria_data()
{
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("every switch on, every input empty: the unit's entries of every account") << Typed{} << kAllSix;
    QTest::newRow("凭证分类") << Typed{"收款凭证"} << QStringList{"工行:货款", "现金:现金收款", "现金:提现收入"};
    QTest::newRow("a name with a quote is a value, not SQL") << Typed{"O'Brien 凭证"} << QStringList{"工行:汇入"};
    QTest::newRow("结算方式") << Typed{"", "支票"} << QStringList{"工行:提取现金", "现金:提现收入"};
    QTest::newRow("凭证编号") << Typed{"", "", "2"} << QStringList{"工行:货款", "现金:现金付款"};
    QTest::newRow("借方 equals the amount exactly") << Typed{"", "", "", "10"} << QStringList{"现金:提现收入"};
    QTest::newRow("借方 with cents") << Typed{"", "", "", "10.01"} << QStringList{"工行:货款"};
    QTest::newRow("贷方 = 0 finds the empty and the zero credits")
        << Typed{"", "", "", "", "0"} << QStringList{"工行:货款", "工行:汇入", "现金:现金收款", "现金:提现收入"};
    QTest::newRow("借方 = 0.00 finds the empty debits")
        << Typed{"", "", "", "0.00"} << QStringList{"工行:提取现金", "现金:现金付款"};
    QTest::newRow("every criterion together")
        << Typed{"收款凭证", "现金", "1", "100", "0"} << QStringList{"现金:现金收款"};
    QTest::newRow("switched off, an input takes no part")
        << Typed{"付款凭证", "支票", "2", "10", "30", {"凭证分类", "结算方式", "凭证编号", "借方", "贷方"}} << kAllSix;
    QTest::newRow("only the switch that is on counts")
        << Typed{"付款凭证", "支票", "2", "10", "30", {"凭证分类", "结算方式", "借方", "贷方"}}
        << QStringList{"工行:货款", "现金:现金付款"};
}

void TestSearch::criteria()
{
    QFETCH(Typed, typed);
    QFETCH(QStringList, found);
    JournalBooks books;
    sixEntries(books);
    MessageRecorder person;
    const Found f = search(books, typed);
    QCOMPARE(person.messages.size(), 0);
    QCOMPARE(f.previews, 1);
    QCOMPARE(f.rows, found);
    QCOMPARE(f.reportRows, found.size());
}

void TestSearch::dateSpan_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("25 January to 5 February") << QDate(2004, 1, 25) << QDate(2004, 2, 5)
                                              << QStringList{"现金:0125", "现金:0205"};
    QTest::newRow("5 January to 25 February") << QDate(2004, 1, 5) << QDate(2004, 2, 25)
                                              << QStringList{"现金:0124", "现金:0125", "现金:0205"};
    QTest::newRow("December to January") << QDate(2003, 12, 1) << QDate(2004, 1, 31)
                                         << QStringList{"现金:1231", "现金:0104", "现金:0124", "现金:0125"};
    QTest::newRow("a single day") << QDate(2004, 2, 5) << QDate(2004, 2, 5) << QStringList{"现金:0205"};
}

void TestSearch::dateSpan()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, found);
    JournalBooks books;
    books.addAccount(kCash, kCash);
    for (const QDate& d : {QDate(2003, 12, 31), QDate(2004, 1, 4), QDate(2004, 1, 24), QDate(2004, 1, 25),
                           QDate(2004, 2, 5), QDate(2004, 2, 26)})
        write(books, {kCash, d, 1, "", "", 1.0, QVariant(), d.toString("MMdd")});
    Typed t;
    t.from = from;
    t.to = to;
    const Found f = search(books, t);
    QCOMPARE(f.rows, found);
}

void TestSearch::datesTheWrongWayRound()
{
    JournalBooks books;
    sixEntries(books);
    MessageRecorder person;
    Typed t;
    t.from = QDate(2004, 2, 1);
    t.to = QDate(2004, 1, 31);
    const Found f = search(books, t);
    QCOMPARE(f.previews, 0);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages[0].text, QStringLiteral("日期颠倒，请重输！"));
    QCOMPARE(person.messages[0].title, QStringLiteral("查找"));
    QCOMPARE(person.messages[0].flags, 48);
}

void TestSearch::nothingFound()
{
    JournalBooks books;
    sixEntries(books);
    MessageRecorder person;
    const Found f = search(books, Typed{"", "", "9"});
    QCOMPARE(f.previews, 0);
    QCOMPARE(person.beeps, 1);
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages[0].text, QStringLiteral("没有资料，不能打印！"));
    QCOMPARE(person.messages[0].title, QStringLiteral("查找"));
    QCOMPARE(person.messages[0].flags, 48);
}

void TestSearch::pressingAgainSearchesAgain()
{
    JournalBooks books;
    sixEntries(books);
    MessageRecorder person;
    const QList<Found> runs = searchAll(books, {Typed{"", "", "2"}, Typed{"", "支票"}, Typed{"", "", "9"}, Typed{}});
    QCOMPARE(runs.size(), 4);
    QCOMPARE(runs[0].rows, (QStringList{"工行:货款", "现金:现金付款"}));
    QCOMPARE(runs[1].rows, (QStringList{"工行:提取现金", "现金:提现收入"}));
    QCOMPARE(runs[2].previews, 0);
    QCOMPARE(person.texts(), QStringList{"没有资料，不能打印！"});
    QCOMPARE(runs[3].rows, kAllSix);
}

void TestSearch::dialogOpensReady()
{
    JournalBooks books;
    sixEntries(books);
    MessageRecorder person;
    // A first search with a category chosen and every input typed.
    search(books, Typed{"付款凭证", "支票", "1", "5", "6", {"借方"}});

    QDate from, to;
    QString category;
    QList<bool> switches, inputs;
    QStringList texts;
    bool criteriaEnabled = false;
    SetShowModalHandler([&](QDialog* d) {
        auto* f = qobject_cast<JournalSearchDialog*>(d);
        from = f->fromCalendar->selectedDate();
        to = f->toCalendar->selectedDate();
        category = f->categoryBox->currentText();
        for (QCheckBox* c : {f->categoryCheck, f->methodCheck, f->voucherCheck, f->debitCheck, f->creditCheck})
            switches << c->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{f->categoryBox, f->methodBox, f->voucherEdit, f->debitEdit, f->creditEdit})
            inputs << w->isEnabled();
        texts = {f->voucherEdit->text(), f->debitEdit->text(), f->creditEdit->text()};
        criteriaEnabled = f->criteriaGroup->isEnabled();
        return int(QDialog::Rejected);
    });
    books.openJournal()->buttonClicked(ListCommand::Search);
    QCOMPARE(from, QDate(2004, 3, 15));
    QCOMPARE(to, QDate(2004, 3, 15));
    QCOMPARE(category, QStringLiteral("付款凭证"));  // the name chosen last time
    QCOMPARE(switches, QList<bool>(5, true));
    QCOMPARE(inputs, QList<bool>(5, true));
    QCOMPARE(texts, QStringList(3, QString()));
    QVERIFY(criteriaEnabled);
    QCOMPARE(The<JournalSearchDialog>()->windowTitle(), QStringLiteral("查找"));

    // Printing the book, the criteria take no part and show greyed out.
    books.openJournal()->buttonClicked(ListCommand::BookPrint);
    QVERIFY(!criteriaEnabled);
    QCOMPARE(The<JournalSearchDialog>()->windowTitle(), QStringLiteral("帐本打印"));
}

void TestSearch::switchesGreyTheirInputs()
{
    JournalBooks books;
    sixEntries(books);
    QList<bool> offThenOn;
    SetShowModalHandler([&](QDialog* d) {
        auto* f = qobject_cast<JournalSearchDialog*>(d);
        const QList<QPair<QCheckBox*, QWidget*>> pairs = {{f->categoryCheck, f->categoryBox},
                                                          {f->methodCheck, f->methodBox},
                                                          {f->voucherCheck, f->voucherEdit},
                                                          {f->debitCheck, f->debitEdit},
                                                          {f->creditCheck, f->creditEdit}};
        for (const auto& [box, input] : pairs) {
            box->click();
            offThenOn << input->isEnabled();
            box->click();
            offThenOn << input->isEnabled();
        }
        return int(QDialog::Rejected);
    });
    books.openJournal()->buttonClicked(ListCommand::Search);
    QCOMPARE(offThenOn, (QList<bool>{false, true, false, true, false, true, false, true, false, true}));
}

void TestSearch::reportOnPaper()
{
    REQUIRE_PDFTOTEXT();
    JournalBooks books;
    books.addAccount(kCash, kCash);
    books.addAccount(kBank, QStringLiteral("银行"));
    // Amounts as the books may hold them, printed with "#,###,##0.00"; the
    // last is the widest an amount can be.
    const QList<QPair<QVariant, QString>> amounts = {
        {2.675, "2.68"}, {-1234.5, "-1,234.50"}, {0.0, "0.00"}, {1234567.891, "1,234,567.89"}, {QVariant(), "0.00"}};
    const QPair<QVariant, QString> widest = {9999999999999.99, "9,999,999,999,999.99"};
    auto amountOf = [&](int i) { return i == 44 ? widest : amounts[i % amounts.size()]; };
    // 40 rows of 工行, then 5 of 现金: the order of the account names.
    for (int i = 0; i < 45; ++i)
        write(books, {i < 40 ? kBank : kCash, QDate(2004, 1, 1).addDays(i), i + 1, "", "", amountOf(i).first, 0.01,
                      QStringLiteral("第%1行").arg(i + 1, 2, 10, QLatin1Char('0'))});
    const Found f = search(books, Typed{}, m_dir.filePath("search.pdf"));
    QCOMPARE(f.reportRows, 45);
    // 19 rows under the title, 20 on each later page, the totals after the last.
    QCOMPARE(f.pages.size(), 3);
    const int rowsOn[3] = {19, 20, 6};
    int row = 0;
    for (int p = 0; p < 3; ++p) {
        const PrintedPage& page = f.pages[p];
        QCOMPARE(page.text.contains(QStringLiteral("查找日记帐")), p == 0);
        const double titles = 10 + (p == 0 ? 10.58 : 0);
        QCOMPARE(page.line(titles, titles + 8.93),
                 (QStringList{"年", "月", "日", "凭证编号", "摘要", "借方", "贷方", "科目名称", "操作员"}));
        for (int i = 0; i < rowsOn[p]; ++i, ++row) {
            const double top = titles + 8.93 * (i + 1);
            const QStringList line = page.line(top, top + 8.93);
            const QDate d = QDate(2004, 1, 1).addDays(row);
            QCOMPARE(line, (QStringList{"2004", QString::number(d.month()), QString::number(d.day()), QString::number(row + 1),
                                        QStringLiteral("第%1行").arg(row + 1, 2, 10, QLatin1Char('0')),
                                        amountOf(row).second, "0.01", row < 40 ? kBank : kCash,
                                        QStringLiteral("石头人")}));
        }
        if (p == 2) {
            const double top = titles + 8.93 * (rowsOn[p] + 1);
            // 9 × (2.68 − 1,234.50 + 1,234,567.89) + 9,999,999,999,999.99 and 45 × 0.01.
            QCOMPARE(page.line(top, top + 10.58), (QStringList{"合计", "10,000,011,100,024.62", "0.45"}));
        }
        const QStringList touching = AmountsTouchingRules(page, QRectF(0, 0, 297, 210), kColumnRules);
        QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QStringLiteral("; "))));
    }

    // The ruling of the last page: column rules unbroken from the top rule of
    // the titles to the rule under the last line and no further, row rules
    // from frame to frame.
    constexpr int dpi = 300;
    const QImage image = PageImage(m_dir.filePath("search.pdf"), 3, dpi);
    QVERIFY(!image.isNull());
    const double top = 10, bottom = 10 + 8.93 * rowsOn[2] + 7.9;
    for (double x : kColumnRules) {
        const auto runs = InkAlong(image, dpi, Qt::Vertical, x, top - 0.8, bottom + 3);
        QVERIFY2(OneRun(runs, top - 0.1, bottom + 0.1), qPrintable(QStringLiteral("at %1: %2").arg(x).arg(Shown(runs))));
    }
    for (int line = 0; line <= rowsOn[2] + 1; ++line) {
        const double y = line == 0 ? top : top + 8.93 * (line - 1) + 7.9;
        const auto runs = InkAlong(image, dpi, Qt::Horizontal, y, 0, 297);
        QVERIFY2(OneRun(runs, 10 + 0.7 - 0.1, 10 + 273.2 + 0.1),
                 qPrintable(QStringLiteral("at %1: %2").arg(y).arg(Shown(runs))));
    }
}

void TestSearch::sumsBeyondWhatADoubleHolds()
{
    REQUIRE_PDFTOTEXT();
    JournalBooks books;
    books.addAccount(kCash, kCash);
    // Ten of the largest amounts: 10^16 − 10 cents, more than a double holds to the cent.
    for (int i = 0; i < 10; ++i)
        write(books, {kCash, QDate(2004, 1, 1).addDays(i), i + 1, "", "", 9999999999999.99, 9999999999999.99,
                      QStringLiteral("大额")});
    const Found f = search(books, Typed{}, m_dir.filePath("largest.pdf"));
    QCOMPARE(f.pages.size(), 1);
    const PrintedPage& page = f.pages[0];
    const double top = 10 + 10.58 + 8.93 * 11;
    QCOMPARE(page.line(top, top + 10.58), (QStringList{"合计", "99,999,999,999,999.90", "99,999,999,999,999.90"}));
    const QStringList touching = AmountsTouchingRules(page, QRectF(0, 0, 297, 210), kColumnRules);
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QStringLiteral("; "))));
}

void TestSearch::amountsAreFoundAsPrinted_data()
{
    QTest::addColumn<QString>("side");  // the criterion: 借方 or 贷方
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("printed");  // empty: not found
    // Amounts with a third decimal, as older books may hold them: the report
    // rounds half away from zero on the decimal value; so does the search.
    QTest::newRow("1.005 is 1.01") << "借方" << 1.005 << "1.01" << "1.01";
    QTest::newRow("1.005 is not 1.00") << "借方" << 1.005 << "1.00" << "";
    QTest::newRow("2.675 is 2.68") << "贷方" << 2.675 << "2.68" << "2.68";
    QTest::newRow("2.675 is not 2.67") << "贷方" << 2.675 << "2.67" << "";
    QTest::newRow("1.0049 is 1.00") << "借方" << 1.0049 << "1" << "1.00";
    QTest::newRow("1.015 is 1.02") << "贷方" << 1.015 << "1.02" << "1.02";
    QTest::newRow("the widest amount") << "贷方" << 9999999999999.99 << "9999999999999.99" << "9,999,999,999,999.99";
    QTest::newRow("one cent below the widest") << "贷方" << 9999999999999.99 << "9999999999999.98" << "";
}

void TestSearch::amountsAreFoundAsPrinted()
{
    REQUIRE_PDFTOTEXT();
    QFETCH(QString, side);
    QFETCH(double, stored);
    QFETCH(QString, typed);
    QFETCH(QString, printed);
    JournalBooks books;
    books.addAccount(kCash, kCash);
    const bool debit = side == "借方";
    write(books, {kCash, QDate(2004, 1, 5), 1, "", "", debit ? QVariant(stored) : QVariant(),
                  debit ? QVariant() : QVariant(stored), "旧帐"});
    MessageRecorder person;
    Typed t;
    t.off = QStringList{"凭证分类", "结算方式", "凭证编号", debit ? "贷方" : "借方"};
    (debit ? t.debit : t.credit) = typed;
    const Found f = search(books, t, m_dir.filePath("amount.pdf"));
    if (printed.isEmpty()) {
        QCOMPARE(f.previews, 0);
        QCOMPARE(person.texts(), QStringList{"没有资料，不能打印！"});
        return;
    }
    QCOMPARE(f.rows, QStringList{"现金:旧帐"});
    QCOMPARE(f.pages.size(), 1);
    // The row under the title and the column titles.
    const QStringList line = f.pages[0].line(10 + 10.58 + 8.93, 10 + 10.58 + 2 * 8.93);
    QCOMPARE(line.value(5), debit ? printed : QStringLiteral("0.00"));
    QCOMPARE(line.value(6), debit ? QStringLiteral("0.00") : printed);
}

void TestSearch::selectiveSearchesReadOnlyWhatTheyFind_data()
{
    // The unit holds five entries to be found (June 2004: four of voucher 7
    // with receipts of 12.34, one of voucher 8 with a payment of 56.78) and
    // a closing entry after all of them in every order; the same search is
    // made with and without 2,000 other entries of the unit, from 2003 to
    // May 2004, of other numbers and amounts.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("voucher");  // 0: none
    QTest::addColumn<qint64>("debit");  // cents; -1: none
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<int>("found");
    const QDate first(2003, 1, 1), last(2004, 12, 31), june(2004, 6, 1), fifth(2004, 6, 5);
    QTest::newRow("one voucher number") << first << last << 7 << qint64(-1) << qint64(-1) << 4;
    QTest::newRow("one receipt amount") << first << last << 0 << qint64(1234) << qint64(-1) << 4;
    QTest::newRow("one payment amount") << first << last << 0 << qint64(-1) << qint64(5678) << 1;
    QTest::newRow("a span of days") << june << fifth << 0 << qint64(-1) << qint64(-1) << 5;
    QTest::newRow("a voucher number and an amount") << first << last << 7 << qint64(1234) << qint64(-1) << 4;
    QTest::newRow("no payment, within a span") << june << fifth << 0 << qint64(-1) << qint64(0) << 4;
}

// The steps SQLite takes for a selective search do not grow with the rows
// of the unit that it does not find (but for where its reading stops).
void TestSearch::selectiveSearchesReadOnlyWhatTheyFind()
{
    SKIP_ON_SERVER();  // SQLite's own account of how it reads
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, voucher);
    QFETCH(qint64, debit);
    QFETCH(qint64, credit);
    QFETCH(int, found);
    SearchCriteria c;
    c.from = from;
    c.to = to;
    if (voucher > 0)
        c.voucher = voucher;
    if (debit >= 0)
        c.debitCents = debit;
    if (credit >= 0)
        c.creditCents = credit;
    qint64 steps[2] = {0, 0};
    for (int others : {0, 2000}) {
        JournalBooks books;
        c.unit = St.UnitName;
        const QVariant empty;
        Transaction t(DataModule1->ADOC);
        for (int i = 0; i < others; ++i)
            write(books, {i % 2 ? kBank : kCash, QDate(2003, 1, 1).addDays(i % 500), 100 + i % 50, "", "",
                          (20000 + i) / 100.0, empty, "其他"});
        for (int day = 1; day <= 4; ++day)
            write(books, {kBank, QDate(2004, 6, day), 7, "", "", 12.34, empty, "要找的"});
        write(books, {kBank, QDate(2004, 6, 5), 8, "", "", empty, 56.78, "要找的"});
        write(books, {kBank, QDate(2099, 12, 31), 9999, "", "", 999999.99, 999999.99, "最后"});
        t.commit();

        const SearchStatement s = SearchStatementFor(c);
        QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
        QVERIFY(q.prepare(s.sql));
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        int rows = 0;
        while (q.next())
            ++rows;
        QCOMPARE(rows, found);
        steps[others > 0] = StatementSteps(q);
    }
    QVERIFY2(steps[1] >= steps[0] && steps[1] <= steps[0] + 4,
             qPrintable(QString("%1 steps without the others, %2 with them").arg(steps[0]).arg(steps[1])));
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
