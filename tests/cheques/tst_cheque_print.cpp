// 打印支票: a cheque of the register printed on the bank's form. The texts
// read back from the printed PDF land inside their boxes at real
// millimetres (after the printer's offset), the print run is noted on the
// cheque and a printed cheque is printed again only after a question,
// the refusals come before anything prints, and a cashier's own layout is
// moved and kept in the book.

#include "JournalFixture.h"
#include "Person.h"
#include "cheques/ChequeLayout.h"
#include "cheques/ChequePrint.h"
#include "cheques/ChequePrintDialog.h"
#include "cheques/ChequeRegister.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "shell/Startup.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

const int kOwnDrawnTab = 3;  // 自开票

class PrintBooks : public JournalBooks {
public:
    PrintBooks()
    {
        exec("insert into 单位设置 (单位名称, 基本帐户行, 帐号) values (?, ?, ?)",
             {St.UnitName, QStringLiteral("工行青石支行"), QStringLiteral("1202020109000012345")});
    }
    ~PrintBooks() { m_register.reset(); }

    qint64 addCheque(double amount, const QString& payee = QStringLiteral("甲公司"),
                     const QString& summary = QStringLiteral("货款"))
    {
        exec("insert into 支票管理 (编号, 摘要, 金额, 票据帐号, 票据单位, 票据行, 收票日期, 处理日期, 备注, 分类, 单位名称)"
             " values (?, ?, ?, '', ?, '', '2026-03-01', '2026-03-18', '', '自开票', ?)",
             {++m_number, summary, amount, payee, St.UnitName});
        return scalar("select max(rowid) from 支票管理").toLongLong();
    }
    ChequeRegister* openRegister()
    {
        if (!m_register) {
            m_register = std::make_unique<ChequeRegister>();
            m_register->show();
        }
        m_register->statusTabs->setCurrentIndex(kOwnDrawnTab);
        m_register->Reload();
        return m_register.get();
    }
    QString mark(qint64 rowId)
    {
        return joined("select coalesce(打印日期, '') || '/' || coalesce(打印人, '') from 支票管理 where rowid = ?",
                      {rowId});
    }

private:
    std::unique_ptr<ChequeRegister> m_register;
    int m_number = 0;
};

// The person's step at the print dialog: the printer writes the PDF file.
Steps::Step printTo(const QString& file)
{
    return [file](QDialog* d) {
        auto* dialog = qobject_cast<QPrintDialog*>(d);
        QVERIFY(dialog);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(file);
        d->setResult(QDialog::Accepted);
    };
}

// 打印支票 on the register's cheque rowId.
void clickPrintOn(ChequeRegister* reg, qint64 rowId)
{
    QVERIFY(DataModule1->SetZhiPiao->gotoBookmark({rowId, 0}));
    reg->printButton->click();
}

// The box of the word, mm on the paper; an empty box when the page lacks it.
QRectF boxOf(const PrintedPage& page, const QString& word)
{
    const PrintedWord* w = page.find(word);
    return w ? w->box : QRectF();
}

// The box of the word printed nearest to the region (a text may print on
// the cheque and on its stub).
QRectF boxNear(const PrintedPage& page, const QString& word, const QRectF& region)
{
    QRectF best;
    double distance = 1e9;
    for (const PrintedWord& w : page.words) {
        const double d = QLineF(w.box.center(), region.center()).length();
        if (w.text == word && d < distance) {
            best = w.box;
            distance = d;
        }
    }
    return best;
}

// Whether `inner` lies inside `outer`, give or take 0.5 mm.
bool inside(const QRectF& inner, const QRectF& outer)
{
    return !inner.isEmpty() && outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

QString shown(const QRectF& r)
{
    return QStringLiteral("(%1, %2)-(%3, %4)").arg(r.left(), 0, 'f', 2).arg(r.top(), 0, 'f', 2).arg(r.right(), 0, 'f', 2).arg(r.bottom(), 0, 'f', 2);
}

}  // namespace

class TestChequePrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void printsEachFieldInsideItsBox_data();
    void printsEachFieldInsideItsBox();
    void printedChequeAsksBeforePrintingAgain();
    void refusedBeforeAnythingPrints_data();
    void refusedBeforeAnythingPrints();
    void longPayeeShrinksWithinItsBox();
    void ownLayoutMovedAndKept();
    void calibrationPageDrawsTheGridAtTheOffset();

private:
    QString file(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestChequePrint::printsEachFieldInsideItsBox_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("转账支票") << QStringLiteral("转账支票") << QPointF(0, 0);
    QTest::newRow("转账支票, printer offset") << QStringLiteral("转账支票") << QPointF(2.5, -1.5);
    QTest::newRow("现金支票, printer offset") << QStringLiteral("现金支票") << QPointF(-3, 4);
}

void TestChequePrint::printsEachFieldInsideItsBox()
{
    QFETCH(QString, form);
    QFETCH(QPointF, offset);
    REQUIRE_PDFTOTEXT();
    PrintBooks books;
    const qint64 id = books.addCheque(1409.50);
    Person person;
    const QString pdf = file(QStringLiteral("cheque.pdf"));
    ChequePrintDialog* dialog = nullptr;
    person.steps << [&](QDialog* d) {
        dialog = qobject_cast<ChequePrintDialog*>(d);
        QVERIFY(dialog);
        // Filled from the cheque and the unit; 密码 left empty.
        QCOMPARE(dialog->dateEdit->date(), QDate(2026, 3, 18));
        QCOMPARE(dialog->payeeEdit->text(), QStringLiteral("甲公司"));
        QCOMPARE(dialog->amountEdit->text(), QStringLiteral("1409.50"));
        QCOMPARE(dialog->purposeEdit->text(), QStringLiteral("货款"));
        QCOMPARE(dialog->bankEdit->text(), QStringLiteral("工行青石支行"));
        QCOMPARE(dialog->accountEdit->text(), QStringLiteral("1202020109000012345"));
        QCOMPARE(dialog->passwordEdit->text(), QString());
        QCOMPARE(dialog->capitalsBox->text(), QStringLiteral("人民币壹仟肆佰零玖元伍角"));
        dialog->layoutBox->setCurrentText(form);
        dialog->offsetXBox->setValue(offset.x());
        dialog->offsetYBox->setValue(offset.y());
        dialog->passwordEdit->setText(QStringLiteral("1234567890123456"));
        dialog->printButton->click();
    };
    person.steps << printTo(pdf);
    clickPrintOn(books.openRegister(), id);
    QVERIFY(dialog);
    QCOMPARE(person.texts(), QStringList());
    QCOMPARE(person.shown.size(), 2);

    const QList<PrintedPage> pages = ReadPdf(pdf);
    QCOMPARE(pages.size(), 1);
    const PrintedPage& page = pages[0];
    const ChequeLayout layout = BuiltInChequeLayout(form);
    auto box = [&](const QString& field) { return layout.field(field)->box.translated(offset); };
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("出票年"), QStringLiteral("贰零贰陆")},
        {QStringLiteral("出票月"), QStringLiteral("叁")},
        {QStringLiteral("出票日"), QStringLiteral("壹拾捌")},
        {QStringLiteral("付款行名称"), QStringLiteral("工行青石支行")},
        {QStringLiteral("收款人"), QStringLiteral("甲公司")},
        {QStringLiteral("出票人帐号"), QStringLiteral("1202020109000012345")},
        {QStringLiteral("人民币大写"), QStringLiteral("人民币壹仟肆佰零玖元伍角")},
        {QStringLiteral("用途"), QStringLiteral("货款")},
        {QStringLiteral("密码"), QStringLiteral("1234567890123456")},
        {QStringLiteral("存根年"), QStringLiteral("2026")},
        {QStringLiteral("存根月"), QStringLiteral("3")},
        {QStringLiteral("存根日"), QStringLiteral("18")},
        {QStringLiteral("存根金额"), QStringLiteral("¥1,409.50")},
    };
    for (const auto& [field, text] : expected) {
        const QRectF printed = boxNear(page, text, box(field));
        QVERIFY2(inside(printed, box(field)), qPrintable(QStringLiteral("%1 “%2” at %3, its box %4 — page: %5")
                                                          .arg(field, text, shown(printed), shown(box(field)), page.text)));
    }
    // 收款人 and 用途 print twice: on the cheque and on its stub.
    for (const auto& [field, text] : {std::pair{QStringLiteral("存根收款人"), QStringLiteral("甲公司")},
                                      std::pair{QStringLiteral("存根用途"), QStringLiteral("货款")}})
        QCOMPARE(page.in(box(field)), QStringList{text});
    // The small-writing boxes: one character in each, ¥ before the first digit.
    const ChequeField* boxes = layout.field(QStringLiteral("小写金额"));
    const double cell = boxes->box.width() / boxes->cells;
    const QString cells = QStringLiteral("    ¥140950");  // 亿 千 百 十 万 千 百 十 元 角 分
    QCOMPARE(cells.size(), boxes->cells);
    for (int i = 0; i < boxes->cells; ++i) {
        const QRectF c(boxes->box.left() + i * cell + offset.x(), boxes->box.top() + offset.y(), cell, boxes->box.height());
        QCOMPARE(page.in(c).join(QString()), cells.mid(i, 1).trimmed());
        for (const PrintedWord& w : page.words)
            if (c.contains(w.box.center()))
                QVERIFY2(inside(w.box, c), qPrintable(w.text + shown(w.box) + shown(c)));
    }
    // The mark: printed today by the operator.
    QCOMPARE(books.mark(id), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("/石头人"));
    // The offset is kept for the layout.
    for (const ChequeLayout& l : LoadChequeLayouts())
        QCOMPARE(l.offset, l.name == form ? offset : QPointF());
}

void TestChequePrint::printedChequeAsksBeforePrintingAgain()
{
    PrintBooks books;
    const qint64 id = books.addCheque(6007.14);
    books.exec("update 支票管理 set 打印日期 = '2026-03-02', 打印人 = '别人' where rowid = ?", {id});
    ChequeRegister* reg = books.openRegister();
    Person person;
    person.answers << IDNO;
    person.steps << [](QDialog* d) { static_cast<ChequePrintDialog*>(d)->printButton->click(); };
    clickPrintOn(reg, id);
    QCOMPARE(person.texts(), QStringList{QStringLiteral("这张支票已于2026-03-02由别人打印过，请问是否要再打印一次？")});
    QCOMPARE(person.messages[0].flags, 36);
    QCOMPARE(person.shown, QStringList{QStringLiteral("ChequePrintDialog")});  // no print dialog
    QCOMPARE(books.mark(id), QStringLiteral("2026-03-02/别人"));

    person.clear();
    person.answers << IDYES;
    const QString pdf = file(QStringLiteral("again.pdf"));
    person.steps << [](QDialog* d) { static_cast<ChequePrintDialog*>(d)->printButton->click(); } << printTo(pdf);
    clickPrintOn(reg, id);
    QCOMPARE(person.messages.size(), 1);
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(books.mark(id), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("/石头人"));
}

void TestChequePrint::refusedBeforeAnythingPrints_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("why");
    QTest::newRow("0") << "0" << "甲公司" << "金额为零，不能写成大写。";
    QTest::newRow("over the boxes") << "1000000000.00" << "甲公司" << "金额超过999999999元，不能写成大写。";
    const QString longName = QStringLiteral("青石县城东区第一建筑工程有限责任公司第三分公司驻省城办事处后勤服务中心采购部");
    QTest::newRow("name too long") << "100" << longName
                                   << QStringLiteral("“%1”太长，用最小的字也放不进收款人一栏，请改短后再打印。").arg(longName);
}

void TestChequePrint::refusedBeforeAnythingPrints()
{
    QFETCH(QString, amount);
    QFETCH(QString, payee);
    QFETCH(QString, why);
    PrintBooks books;
    const qint64 id = books.addCheque(100);
    Person person;
    int fileDialogs = 0;
    SetSaveFileHandler([&](const QString&, const QString&) { return ++fileDialogs, QString(); });
    auto restore = qScopeGuard([] { SetSaveFileHandler({}); });
    person.steps << [&](QDialog* d) {
        auto* dialog = static_cast<ChequePrintDialog*>(d);
        dialog->amountEdit->setText(amount);
        dialog->payeeEdit->setText(payee);
        dialog->printButton->click();
        dialog->pdfButton->click();
    };
    clickPrintOn(books.openRegister(), id);
    QCOMPARE(person.texts(), QStringList({why, why}));
    QCOMPARE(person.messages[0].flags, 48);
    QCOMPARE(person.beeps, 2);
    QCOMPARE(person.shown, QStringList{QStringLiteral("ChequePrintDialog")});
    QCOMPARE(fileDialogs, 0);
    QCOMPARE(books.mark(id), QStringLiteral("/"));
}

void TestChequePrint::longPayeeShrinksWithinItsBox()
{
    REQUIRE_PDFTOTEXT();
    PrintBooks books;
    // Too wide at the field's own size, within it at a smaller one.
    const QString name = QStringLiteral("青石县城东区第一建筑工程有限责任公司第三分公司驻省城办事处");
    const ChequeLayout layout = BuiltInChequeLayout(QStringLiteral("转账支票"));
    const ChequeField* payee = layout.field(QStringLiteral("收款人"));
    const double pt = FittingPointSize(*payee, name);
    QVERIFY2(pt > 0 && pt < payee->pt, qPrintable(QString::number(pt)));
    const qint64 id = books.addCheque(325.04, name);
    Person person;
    const QString pdf = file(QStringLiteral("long.pdf"));
    person.steps << [](QDialog* d) { static_cast<ChequePrintDialog*>(d)->printButton->click(); } << printTo(pdf);
    clickPrintOn(books.openRegister(), id);
    QCOMPARE(person.texts(), QStringList());
    const PrintedPage page = ReadPdf(pdf).value(0);
    QVERIFY2(inside(boxOf(page, name), payee->box), qPrintable(shown(boxOf(page, name)) + " " + page.text));
    QVERIFY(inside(boxOf(page, QStringLiteral("人民币叁佰贰拾伍元零肆分")),
                   layout.field(QStringLiteral("人民币大写"))->box));
}

void TestChequePrint::ownLayoutMovedAndKept()
{
    REQUIRE_PDFTOTEXT();
    PrintBooks books;
    const qint64 id = books.addCheque(16409.02);
    ChequeRegister* reg = books.openRegister();
    Person person;
    person.gateAnswers << QStringLiteral("我的转账支票");
    person.steps << [](QDialog* d) {
        auto* dialog = static_cast<ChequePrintDialog*>(d);
        dialog->fieldBox->setCurrentText(QStringLiteral("收款人"));
        dialog->rightButton->click();  // a built-in layout is not moved
        dialog->copyButton->click();
        QCOMPARE(dialog->layout().name, QStringLiteral("我的转账支票"));
        dialog->fieldBox->setCurrentText(QStringLiteral("收款人"));
        for (int i = 0; i < 3; ++i)
            dialog->rightButton->click();
        dialog->downButton->click();
        dialog->upButton->click();
        dialog->upButton->click();
    };
    clickPrintOn(reg, id);
    QCOMPARE(person.texts(), QStringList{QStringLiteral("内置的版式不能移动，请先复制版式，再移动复制的版式。")});
    QCOMPARE(person.beeps, 1);

    // Kept in the book: the dialog opened again offers the copy with the field moved.
    person.clear();
    const QString pdf = file(QStringLiteral("own.pdf"));
    const QRectF builtIn = BuiltInChequeLayout(QStringLiteral("转账支票")).field(QStringLiteral("收款人"))->box;
    const QRectF moved = builtIn.translated(1.5, -0.5);
    person.steps << [&](QDialog* d) {
        auto* dialog = static_cast<ChequePrintDialog*>(d);
        QCOMPARE(dialog->layoutBox->currentText(), QStringLiteral("我的转账支票"));
        dialog->layoutBox->setCurrentText(QStringLiteral("转账支票"));
        QCOMPARE(dialog->layout().field(QStringLiteral("收款人"))->box, builtIn);
        dialog->layoutBox->setCurrentText(QStringLiteral("我的转账支票"));
        QCOMPARE(dialog->layout().field(QStringLiteral("收款人"))->box, moved);
        dialog->printButton->click();
    } << printTo(pdf);
    clickPrintOn(reg, id);
    QCOMPARE(person.texts(), QStringList());
    QVector<ChequeLayout> layouts = LoadChequeLayouts();
    QCOMPARE(layouts.size(), 3);
    QCOMPARE(layouts[2].form, QStringLiteral("转账支票"));
    QCOMPARE(layouts[2].field(QStringLiteral("收款人"))->box, moved);
    const PrintedPage page = ReadPdf(pdf).value(0);
    QVERIFY2(inside(boxOf(page, QStringLiteral("甲公司")), moved), qPrintable(shown(boxOf(page, QStringLiteral("甲公司")))));
    // Left-aligned, it starts where the moved box starts.
    QVERIFY(qAbs(boxOf(page, QStringLiteral("甲公司")).left() - moved.left()) < 0.3);

    // A second copy may not take a name in use.
    person.clear();
    person.gateAnswers << QStringLiteral("我的转账支票");
    person.steps << [](QDialog* d) { static_cast<ChequePrintDialog*>(d)->copyButton->click(); };
    clickPrintOn(reg, id);
    QCOMPARE(person.texts(), QStringList{QStringLiteral("已经有名为“我的转账支票”的版式。")});
    QCOMPARE(LoadChequeLayouts().size(), 3);
}

void TestChequePrint::calibrationPageDrawsTheGridAtTheOffset()
{
    PrintBooks books;
    const qint64 id = books.addCheque(100);
    Person person;
    const QString pdf = file(QStringLiteral("grid.pdf"));
    person.steps << [](QDialog* d) {
        auto* dialog = static_cast<ChequePrintDialog*>(d);
        dialog->offsetXBox->setValue(3);
        dialog->offsetYBox->setValue(2);
        dialog->calibrationButton->click();
    } << printTo(pdf);
    clickPrintOn(books.openRegister(), id);
    const int dpi = 600;
    const QImage image = PageImage(pdf, 1, dpi);
    QVERIFY(!image.isNull());
    // The page is the form's size; the form's edge (0.4 mm) stands at the offset.
    QCOMPARE(qRound(image.width() * 25.4 / dpi), 240);
    QCOMPARE(qRound(image.height() * 25.4 / dpi), 80);
    const QList<InkRun> edge = InkAlong(image, dpi, Qt::Horizontal, 40, 0, 10);
    QVERIFY2(!edge.isEmpty() && qAbs(edge[0].from - 2.8) < 0.3, qPrintable(Shown(edge)));
    // The calibration prints nothing on the cheque.
    QCOMPARE(books.mark(id), QStringLiteral("/"));
}

QTEST_MAIN(TestChequePrint)
#include "tst_cheque_print.moc"
