#include "ChequePrintDialog.h"

#include "core/ChineseCapitals.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/EditX.h"
#include "platform/FileDialogs.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("打印支票");
const QSize kClient(960, 624);
const double kPixelsPerMm = 3.9;  // the preview: 240 mm across 936 px
const int kTextLength = 125;

void refuse(const QString& why)
{
    Beep();
    MessageBox(why, kTitle, MB_ICONEXCLAMATION);
}
}  // namespace

// The cheque as it will print, over the blank form; the chosen field framed.
// On a cashier's own layout a field is dragged to its place.
class ChequePreview : public QWidget {
public:
    explicit ChequePreview(ChequePrintDialog* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("支票预览"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xf4, 0xfa, 0xf4));
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(kPixelsPerMm, kPixelsPerMm);
        ChequeLayout shown = m_dialog->layout();
        shown.offset = {};  // the form as it is; the offset is the printer's
        PaintCheque(p, shown, m_dialog->texts(), ChequeDrawing::WithBlankForm);
        if (const ChequeField* f = shown.field(m_dialog->fieldBox->currentText())) {
            QPen pen(Qt::red, 0.25, Qt::DashLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(f->box);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPointF mm = e->position() / kPixelsPerMm;
        m_dragged.clear();
        for (const ChequeField& f : m_dialog->layout().fields)
            if (f.box.contains(mm)) {
                m_dragged = f.name;
                m_dialog->fieldBox->setCurrentText(f.name);
            }
        m_from = mm;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_dragged.isEmpty() || !(e->buttons() & Qt::LeftButton))
            return;
        const QPointF d = e->position() / kPixelsPerMm - m_from;
        // Whole steps only; what is left over waits for the next move.
        const double dx = int(d.x() / kLayoutStep) * kLayoutStep, dy = int(d.y() / kLayoutStep) * kLayoutStep;
        if (dx == 0 && dy == 0)
            return;
        m_from += QPointF(dx, dy);
        Guarded([&] { m_dialog->moveFieldTo(m_dragged, dx, dy); });
        if (m_dialog->layout().builtIn())
            m_dragged.clear();  // refused once, not at every move
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_dragged.clear(); }
    void keyPressEvent(QKeyEvent* e) override
    {
        const double s = kLayoutStep;
        switch (e->key()) {
        case Qt::Key_Left: Guarded([&] { m_dialog->moveField(-s, 0); }); break;
        case Qt::Key_Right: Guarded([&] { m_dialog->moveField(s, 0); }); break;
        case Qt::Key_Up: Guarded([&] { m_dialog->moveField(0, -s); }); break;
        case Qt::Key_Down: Guarded([&] { m_dialog->moveField(0, s); }); break;
        default: QWidget::keyPressEvent(e);
        }
    }

private:
    ChequePrintDialog* m_dialog;
    QString m_dragged;
    QPointF m_from;
};

ChequePrintDialog::ChequePrintDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("ChequePrintDialog"), kTitle, kClient)
{
    // The layout and the printer's offset.
    layoutBox = new QComboBox(this);
    layoutBox->setGeometry(72, 12, 200, 26);
    addCaption(QStringLiteral("版式"), 12, layoutBox);
    copyButton = addButton(QStringLiteral("复制版式"), {282, 12, 90, 26});
    auto spin = [this](const QString& caption, int captionX, int x) {
        auto* b = new QDoubleSpinBox(this);
        b->setRange(-50, 50);
        b->setDecimals(1);
        b->setSingleStep(kLayoutStep);
        b->setSuffix(QStringLiteral(" 毫米"));
        b->setGeometry(x, 12, 100, 26);
        addCaption(caption, captionX, b);
        return b;
    };
    offsetXBox = spin(QStringLiteral("偏移X"), 388, 444);
    offsetYBox = spin(QStringLiteral("偏移Y"), 556, 612);
    calibrationButton = addButton(QStringLiteral("校准页"), {724, 12, 80, 26});
    blankFormCheck = new QCheckBox(QStringLiteral("打印底图"), this);
    blankFormCheck->setGeometry(818, 12, 130, 26);

    preview = new ChequePreview(this);
    preview->setGeometry(12, 48, int(240 * kPixelsPerMm) + 1, int(80 * kPixelsPerMm) + 1);

    // Moving a field of a cashier's own layout.
    fieldBox = new QComboBox(this);
    fieldBox->setGeometry(72, 372, 160, 26);
    addCaption(QStringLiteral("字段"), 12, fieldBox);
    leftButton = addButton(QStringLiteral("←"), {242, 372, 36, 26});
    rightButton = addButton(QStringLiteral("→"), {282, 372, 36, 26});
    upButton = addButton(QStringLiteral("↑"), {322, 372, 36, 26});
    downButton = addButton(QStringLiteral("↓"), {362, 372, 36, 26});
    leftButton->setAccessibleName(QStringLiteral("左移"));
    rightButton->setAccessibleName(QStringLiteral("右移"));
    upButton->setAccessibleName(QStringLiteral("上移"));
    downButton->setAccessibleName(QStringLiteral("下移"));
    auto* hint = new QLabel(QStringLiteral("自己的版式：每次移动0.5毫米，也可以在图上拖动"), this);
    hint->setGeometry(410, 374, 540, 22);

    // What the form gets.
    dateEdit = new QDateEdit(this);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setCalendarPopup(true);
    dateEdit->setGeometry(112, 414, 160, 26);
    addCaption(QStringLiteral("出票日期"), 12, dateEdit);
    payeeEdit = addField(QStringLiteral("收款人"), 12, {112, 448, 360, 26}, 1, EditX::Text, kTextLength);
    amountEdit = addField(QStringLiteral("金额"), 12, {112, 482, 160, 26}, 2, EditX::Money, 16);
    purposeEdit = addField(QStringLiteral("用途"), 12, {112, 516, 360, 26}, 3, EditX::Text, kTextLength);
    bankEdit = addField(QStringLiteral("付款行名称"), 496, {600, 414, 348, 26}, 4, EditX::Text, 112);
    accountEdit = addField(QStringLiteral("出票人帐号"), 496, {600, 448, 348, 26}, 5, EditX::Text, 112);
    passwordEdit = addField(QStringLiteral("密码"), 496, {600, 482, 200, 26}, 6, EditX::Text, 32);
    capitalsBox = addBox({112, 550, 836, 26}, QStringLiteral("人民币大写"));
    addCaption(QStringLiteral("大写"), 12, capitalsBox);
    setFirstField(payeeEdit);

    printButton = addButton(QStringLiteral("打印"), {560, 588, 90, 28}, true);
    pdfButton = addButton(QStringLiteral("输出PDF"), {660, 588, 90, 28});
    closeButton = addButton(QStringLiteral("关闭"), {760, 588, 90, 28});

    connect(layoutBox, &QComboBox::currentIndexChanged, this, Guard([this] { layoutChosen(layoutBox->currentIndex()); }));
    connect(copyButton, &QPushButton::clicked, this, Guard([this] { copyLayout(); }));
    connect(offsetXBox, &QDoubleSpinBox::valueChanged, this, Guard([this] { offsetChanged(); }));
    connect(offsetYBox, &QDoubleSpinBox::valueChanged, this, Guard([this] { offsetChanged(); }));
    connect(calibrationButton, &QPushButton::clicked, this, Guard([this] { printCalibration(); }));
    connect(fieldBox, &QComboBox::currentIndexChanged, preview, qOverload<>(&QWidget::update));
    const double s = kLayoutStep;
    connect(leftButton, &QPushButton::clicked, this, Guard([this, s] { moveField(-s, 0); }));
    connect(rightButton, &QPushButton::clicked, this, Guard([this, s] { moveField(s, 0); }));
    connect(upButton, &QPushButton::clicked, this, Guard([this, s] { moveField(0, -s); }));
    connect(downButton, &QPushButton::clicked, this, Guard([this, s] { moveField(0, s); }));
    for (EditX* e : {payeeEdit, amountEdit, purposeEdit, bankEdit, accountEdit, passwordEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { entriesChanged(); });
    connect(dateEdit, &QDateEdit::dateChanged, this, [this] { entriesChanged(); });
    connect(printButton, &QPushButton::clicked, this, Guard([this] { print(); }));
    connect(pdfButton, &QPushButton::clicked, this, Guard([this] { printToPdf(); }));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ChequePrintDialog::openFor(qint64 rowId)
{
    const std::optional<ChequeToPrint> cheque = ReadChequeToPrint(rowId);
    if (!cheque) {
        refuse(QStringLiteral("这张支票已不在帐簿中。"));
        return;
    }
    m_rowId = rowId;
    const ChequeEntries e = ProposedEntries(*cheque, QDate::currentDate());
    m_filling = true;
    dateEdit->setDate(e.date);
    payeeEdit->setText(e.payee);
    amountEdit->setText(e.cents > 0 ? FormatCents(QStringLiteral("0.00"), e.cents) : QString());
    purposeEdit->setText(e.purpose);
    bankEdit->setText(e.bank);
    accountEdit->setText(e.account);
    passwordEdit->clear();
    // The layouts as the book keeps them now; the one last used stays chosen.
    const QString chosen = m_layouts.isEmpty() ? QString() : layout().name;
    m_layouts = LoadChequeLayouts();
    layoutBox->blockSignals(true);
    layoutBox->clear();
    for (const ChequeLayout& l : m_layouts)
        layoutBox->addItem(l.name);
    layoutBox->blockSignals(false);
    const int at = chosen.isEmpty() ? 0 : qMax(0, layoutBox->findText(chosen));
    m_filling = false;
    layoutBox->setCurrentIndex(at);
    layoutChosen(at);
    entriesChanged();
    Open();
}

ChequeEntries ChequePrintDialog::entries() const
{
    ChequeEntries e;
    e.date = dateEdit->date();
    e.payee = payeeEdit->text().trimmed();
    e.cents = ToCents(amountEdit->ReadNumber().amount);
    e.purpose = purposeEdit->text().trimmed();
    e.bank = bankEdit->text().trimmed();
    e.account = accountEdit->text().trimmed();
    e.password = passwordEdit->text().trimmed();
    return e;
}

void ChequePrintDialog::layoutChosen(int index)
{
    if (index < 0 || index >= m_layouts.size())
        return;
    m_current = index;
    m_filling = true;
    offsetXBox->setValue(layout().offset.x());
    offsetYBox->setValue(layout().offset.y());
    const QString field = fieldBox->currentText();
    fieldBox->clear();
    for (const ChequeField& f : layout().fields)
        fieldBox->addItem(f.name);
    fieldBox->setCurrentText(field);
    m_filling = false;
    preview->update();
}

void ChequePrintDialog::offsetChanged()
{
    if (m_filling || m_layouts.isEmpty())
        return;
    ChequeLayout& l = m_layouts[m_current];
    if (RefuseWrite(kTitle)) {
        layoutChosen(m_current);  // the offset the book keeps
        return;
    }
    l.offset = QPointF(offsetXBox->value(), offsetYBox->value());
    SaveChequeLayout(l);
}

void ChequePrintDialog::entriesChanged()
{
    if (m_filling)
        return;
    QString why;
    const QString capitals = AmountInCapitals(entries().cents, &why, kLargestChequeCents);
    capitalsBox->setText(capitals.isEmpty() ? why : capitals);
    preview->update();
}

void ChequePrintDialog::copyLayout()
{
    if (RefuseWrite(kTitle))
        return;
    QString name = layout().name + QStringLiteral("（自己的）");
    if (!InputQuery(QStringLiteral("复制版式"), QStringLiteral("新版式的名称："), name))
        return;
    name = name.trimmed();
    const QString why = RefuseLayoutName(name, m_layouts);
    if (!why.isEmpty())
        return refuse(why);
    ChequeLayout copy = layout();
    copy.name = name;
    SaveChequeLayout(copy);
    m_layouts << copy;
    layoutBox->addItem(name);
    layoutBox->setCurrentIndex(int(m_layouts.size()) - 1);
}

void ChequePrintDialog::moveField(double dx, double dy) { moveFieldTo(fieldBox->currentText(), dx, dy); }

void ChequePrintDialog::moveFieldTo(const QString& field, double dx, double dy)
{
    if (layout().builtIn())
        return refuse(QStringLiteral("内置的版式不能移动，请先复制版式，再移动复制的版式。"));
    if (RefuseWrite(kTitle))
        return;
    ChequeLayout& l = m_layouts[m_current];
    const ChequeLayout before = l;
    if (!MoveChequeField(l, field, dx, dy))
        return;
    try {
        SaveChequeLayout(l);
    } catch (...) {
        l = before;  // what the book keeps
        throw;
    }
    preview->update();
}

bool ChequePrintDialog::readyToPrint()
{
    const QString why = ChequePrintRefusal(layout(), entries());
    if (!why.isEmpty()) {
        refuse(why);
        return false;
    }
    if (RefuseWrite(kTitle))
        return false;
    // Another cashier may have printed it meanwhile: the book says.
    const std::optional<ChequeToPrint> cheque = ReadChequeToPrint(m_rowId);
    if (!cheque) {
        refuse(QStringLiteral("这张支票已不在帐簿中。"));
        return false;
    }
    if (cheque->printed()) {
        const QString text = QStringLiteral("这张支票已于%1由%2打印过，请问是否要再打印一次？")
                                 .arg(cheque->printedOn.toString(QStringLiteral("yyyy-MM-dd")), cheque->printedBy);
        if (MessageBox(text, kTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    return true;
}

bool ChequePrintDialog::printOn(QPrinter& printer)
{
    const ChequeDrawing drawing =
        blankFormCheck->isChecked() ? ChequeDrawing::WithBlankForm : ChequeDrawing::TextsOnly;
    if (!PrintCheque(&printer, layout(), texts(), drawing)) {
        MessageBox(QStringLiteral("不能打印到所选的打印机。"), kTitle, MB_ICONERROR);
        return false;
    }
    MarkChequePrinted(m_rowId, QDate::currentDate(), St.Operator);
    return true;
}

void ChequePrintDialog::print()
{
    if (!readyToPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("支票"));
    printer.setFullPage(true);
    SetUpChequePage(&printer, layout());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (ShowModal(&dialog) != QDialog::Accepted)
        return;
    // The dialog may have changed the paper: the form's size is what prints.
    SetUpChequePage(&printer, layout());
    printOn(printer);
}

void ChequePrintDialog::printToPdf()
{
    if (!readyToPrint())
        return;
    QString file = SaveFileName(this, FileNameFrom(QStringLiteral("支票") + payeeEdit->text(), QStringLiteral("支票")) +
                                          QStringLiteral(".pdf"),
                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setFullPage(true);
    SetUpChequePage(&printer, layout());
    printOn(printer);
}

void ChequePrintDialog::printCalibration()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("支票校准页"));
    printer.setFullPage(true);
    SetUpChequePage(&printer, layout());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印校准页"));
    if (ShowModal(&dialog) != QDialog::Accepted)
        return;
    SetUpChequePage(&printer, layout());
    if (!PrintCalibration(&printer, layout()))
        MessageBox(QStringLiteral("不能打印到所选的打印机。"), kTitle, MB_ICONERROR);
}
