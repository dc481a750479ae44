#include "CpuPeekWindow.h"
#include "CpuIdentification.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>

QString FormatRegister(std::uint32_t value)
{
    // The registers are listed as signed numbers, as a 32-bit integer would
    // print; the cast keeps the bits and reinterprets bit 31 as the sign.
    return QString::number(static_cast<std::int32_t>(value));
}

QPoint CentredPos(const QSize &screen, const QSize &window)
{
    // Integer division truncates toward zero, which is the rounding wanted
    // here, also when the window is wider than the screen.
    return QPoint((screen.width() - window.width()) / 2,
                  (screen.height() - window.height()) / 2);
}

QStringList MemoLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // A box whose text ends in a line break shows the caret on an empty last
    // line, but that line holds nothing and is not saved.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::function<QString(QFileDialog &)> CpuPeekWindow::ExecuteSaveDialog = [](QFileDialog &dlg) {
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
};

CpuPeekWindow::CpuPeekWindow(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("CPU查看器"));
    // A fixed dialog border: the user cannot resize, minimise or maximise.
    setFixedSize(251, 252);

    numberBox = new QPlainTextEdit(this);
    numberBox->setObjectName(QStringLiteral("Memo1"));
    numberBox->setGeometry(32, 16, 185, 169);
    QFont memoFont(QStringLiteral("宋体"));
    memoFont.setPixelSize(19);
    numberBox->setFont(memoFont);
    numberBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    numberBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons instead of typing a tab into the box.
    numberBox->setTabChangesFocus(true);
    numberBox->setPlainText(QStringLiteral("Memo1"));
    numberBox->setAccessibleName(QStringLiteral("CPU号码"));

    peekButton = new QPushButton(QStringLiteral("查看号码"), this);
    peekButton->setObjectName(QStringLiteral("Button1"));
    peekButton->setGeometry(32, 200, 89, 33);
    connect(peekButton, &QPushButton::clicked, this, &CpuPeekWindow::peek);

    saveButton = new QPushButton(QStringLiteral("保存结果"), this);
    saveButton->setObjectName(QStringLiteral("Button2"));
    saveButton->setGeometry(128, 200, 89, 33);
    connect(saveButton, &QPushButton::clicked, this, &CpuPeekWindow::save);

    saveDialog = new QFileDialog(this);
    saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setNameFilter(QStringLiteral("*.TXT (TXT)"));
    // The name is taken exactly as typed, and an existing file is simply
    // replaced, so no suffix is added and no overwrite question is asked.
    saveDialog->setDefaultSuffix(QString());
    saveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    saveDialog->selectFile(QStringLiteral("CPU.txt"));

    setTabOrder(numberBox, peekButton);
    setTabOrder(peekButton, saveButton);
}

void CpuPeekWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FCentred)
        return;
    FCentred = true;
    if (QScreen *s = screen())
        move(CentredPos(s->geometry().size(), frameGeometry().size()) + s->geometry().topLeft());
}

void CpuPeekWindow::peek()
{
    numberBox->clear();
#if defined(CPUPEEK_HAS_CPUID)
    // Each register is taken from a fresh execution of the instruction, so the
    // values are as current as the moment each line is written.
    TCpuSignature sig;
    GetCpuSignature(sig);
    numberBox->appendPlainText(FormatRegister(sig.EAX));
    GetCpuSignature(sig);
    numberBox->appendPlainText(FormatRegister(sig.EBX));
    GetCpuSignature(sig);
    numberBox->appendPlainText(FormatRegister(sig.ECX));
    GetCpuSignature(sig);
    numberBox->appendPlainText(FormatRegister(sig.EDX));

    char vendor[12];
    GetCpuVendor(vendor);
    numberBox->appendPlainText(QString::fromLatin1(vendor, sizeof vendor));
#else
    numberBox->appendPlainText(QStringLiteral("本处理器没有识别指令"));
#endif
}

void CpuPeekWindow::save()
{
    const QString path = ExecuteSaveDialog(*saveDialog);
    if (path.isEmpty())
        return;

    QString text;
    for (const QString &line : MemoLines(numberBox->toPlainText()))
        text += line + QStringLiteral("\r\n");
    // The file is meant for other programs of this system, so it is written
    // in the system's code page rather than in a fixed encoding.
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size() || !file.flush()) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("无法写入文件 %1。\n%2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}
