#include "CpuPeekWindow.h"
#include "CpuIdentification.h"

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One "key : value" entry of the first processor in /proc/cpuinfo.
QString CpuInfoValue(const QString &key)
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Files under /proc report a size of 0, so read to the end rather than
    // asking atEnd().
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestCpuPeek : public QObject {
    Q_OBJECT

    std::function<QString(QFileDialog &)> productionDialog;

private slots:
    void initTestCase() { productionDialog = CpuPeekWindow::ExecuteSaveDialog; }
    void cleanup() { CpuPeekWindow::ExecuteSaveDialog = productionDialog; }

    void windowLayout();
    void formatRegister_data();
    void formatRegister();
    void readMatchesOperatingSystem();
    void saveBeforeFirstRead();
    void saveAfterReadReplacesFile();
    void typedTextEndingInLineBreak();
    void cancelWritesNothing();
    void centredOnScreen();
};

void TestCpuPeek::windowLayout()
{
    CpuPeekWindow form;
    QCOMPARE(form.windowTitle(), QStringLiteral("CPU查看器"));
    QCOMPARE(form.size(), QSize(251, 252));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.numberBox->geometry(), QRect(32, 16, 185, 169));
    QCOMPARE(form.numberBox->font().family(), QStringLiteral("宋体"));
    QCOMPARE(form.numberBox->font().pixelSize(), 19);
    QCOMPARE(form.numberBox->toPlainText(), QStringLiteral("Memo1"));
    QCOMPARE(form.peekButton->text(), QStringLiteral("查看号码"));
    QCOMPARE(form.peekButton->geometry(), QRect(32, 200, 89, 33));
    QCOMPARE(form.saveButton->text(), QStringLiteral("保存结果"));
    QCOMPARE(form.saveButton->geometry(), QRect(128, 200, 89, 33));

    QFileDialog &dlg = *form.saveDialog;
    QCOMPARE(dlg.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dlg.nameFilters(), QStringList{QStringLiteral("*.TXT (TXT)")});
    QCOMPARE(dlg.defaultSuffix(), QString());
    QVERIFY(dlg.testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dlg.selectedFiles().size(), 1);
    QCOMPARE(QFileInfo(dlg.selectedFiles().constFirst()).fileName(), QStringLiteral("CPU.txt"));
}

void TestCpuPeek::formatRegister_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bit 31 only") << quint32(0x80000000u) << QStringLiteral("-2147483648");
    QTest::newRow("all bits") << quint32(0xFFFFFFFFu) << QStringLiteral("-1");
    QTest::newRow("edx with pbe") << quint32(0xBFEBFBFFu) << QStringLiteral("-1075053569");
    QTest::newRow("largest positive") << quint32(0x7FFFFFFFu) << QStringLiteral("2147483647");
    QTest::newRow("signature") << quint32(0x000306C3u) << QStringLiteral("198339");
}

void TestCpuPeek::formatRegister()
{
    QFETCH(quint32, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatRegister(value), expected);
}

void TestCpuPeek::readMatchesOperatingSystem()
{
#if !defined(CPUPEEK_HAS_CPUID)
    CpuPeekWindow form;
    form.peek();
    QCOMPARE(form.numberBox->toPlainText(), QStringLiteral("本处理器没有识别指令"));
    QSKIP("this processor has no identification instruction");
#else
    const QString vendor = CpuInfoValue(QStringLiteral("vendor_id"));
    if (vendor.isEmpty())
        QSKIP("/proc/cpuinfo gives no vendor_id");

    CpuPeekWindow form;
    form.peek();
    const QStringList lines = form.numberBox->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[4], vendor);

    // The first four lines are 32-bit signed numbers.
    quint32 regs[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = lines[i].toInt(&ok);
        QVERIFY2(ok, qPrintable(lines[i]));
        regs[i] = static_cast<quint32>(v);
    }

    // EAX is the signature the kernel decodes into family, model and stepping.
    const quint32 eax = regs[0];
    quint32 family = (eax >> 8) & 0xF;
    if (family == 0xF)
        family += (eax >> 20) & 0xFF;
    quint32 model = (eax >> 4) & 0xF;
    if (family >= 6)
        model += ((eax >> 16) & 0xF) << 4;
    QCOMPARE(QString::number(family), CpuInfoValue(QStringLiteral("cpu family")));
    QCOMPARE(QString::number(model), CpuInfoValue(QStringLiteral("model")));
    const QString stepping = CpuInfoValue(QStringLiteral("stepping"));
    if (stepping != QStringLiteral("unknown"))
        QCOMPARE(QString::number(eax & 0xF), stepping);

    // EBX bits 8-15 give the cache line flushed by CLFLUSH in 8-byte units.
    const QString clflush = CpuInfoValue(QStringLiteral("clflush size"));
    if (!clflush.isEmpty())
        QCOMPARE(QString::number(((regs[1] >> 8) & 0xFF) * 8), clflush);

    // ECX and EDX carry feature bits the kernel lists under flags. These are
    // ones the kernel passes through unchanged, chosen so that ECX and EDX
    // cannot stand in for each other.
    const QStringList flags = CpuInfoValue(QStringLiteral("flags")).split(QLatin1Char(' '));
    const struct { int reg; int bit; const char *flag; } features[] = {
        {2, 0, "pni"},  {2, 9, "ssse3"}, {2, 19, "sse4_1"}, {2, 20, "sse4_2"}, {2, 23, "popcnt"},
        {3, 0, "fpu"},  {3, 4, "tsc"},   {3, 8, "cx8"},     {3, 15, "cmov"},   {3, 23, "mmx"},
        {3, 24, "fxsr"}, {3, 25, "sse"}, {3, 26, "sse2"},
    };
    for (const auto &f : features) {
        const bool set = regs[f.reg] & (1u << f.bit);
        QVERIFY2(set == flags.contains(QLatin1String(f.flag)), f.flag);
    }
#endif
}

void TestCpuPeek::saveBeforeFirstRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("before"));
    CpuPeekWindow::ExecuteSaveDialog = [&](QFileDialog &) { return path; };

    CpuPeekWindow form;
    form.save();
    QCOMPARE(ReadAll(path), QByteArray("Memo1\r\n"));
    // The name is used as given: no extension was added.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("before")});
}

void TestCpuPeek::saveAfterReadReplacesFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("CPU.txt"));
    // Longer than what is saved, so a file that is overwritten but not
    // truncated shows its old tail.
    WriteAll(path, QByteArray(4096, 'x'));
    int dialogs = 0;
    CpuPeekWindow::ExecuteSaveDialog = [&](QFileDialog &) { ++dialogs; return path; };

    CpuPeekWindow form;
    form.peek();
    // Text the user types is saved with the read values.
    form.numberBox->appendPlainText(QStringLiteral("用户备注"));
    form.save();
    QCOMPARE(dialogs, 1);

    const QStringList shown = form.numberBox->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(shown.last(), QStringLiteral("用户备注"));
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray expected = encoder.encode(shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QByteArray saved = ReadAll(path);
    QCOMPARE(saved, expected);
    QVERIFY(!saved.contains('x'));
}

void TestCpuPeek::typedTextEndingInLineBreak()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("typed.txt"));
    CpuPeekWindow::ExecuteSaveDialog = [&](QFileDialog &) { return path; };

    // The caret's empty line after a final line break is not saved, but an
    // empty line between others is.
    CpuPeekWindow form;
    form.numberBox->setPlainText(QStringLiteral("a\n\nb\n"));
    form.save();
    QCOMPARE(ReadAll(path), QByteArray("a\r\n\r\nb\r\n"));
}

void TestCpuPeek::cancelWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The default name lies in the current folder; cancelling must leave a
    // file of that name alone and create nothing else.
    WriteAll(QStringLiteral("CPU.txt"), "old\r\n");
    int dialogs = 0;
    CpuPeekWindow::ExecuteSaveDialog = [&](QFileDialog &) { ++dialogs; return QString(); };

    CpuPeekWindow form;
    form.peek();
    const QString before = form.numberBox->toPlainText();
    form.save();

    const QByteArray kept = ReadAll(QStringLiteral("CPU.txt"));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QDir::setCurrent(oldCurrent);
    QCOMPARE(dialogs, 1);
    QCOMPARE(kept, QByteArray("old\r\n"));
    QCOMPARE(files, QStringList{QStringLiteral("CPU.txt")});
    QCOMPARE(form.numberBox->toPlainText(), before);
}

void TestCpuPeek::centredOnScreen()
{
    CpuPeekWindow form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->geometry();
    const QSize outer = form.frameGeometry().size();
    QCOMPARE(form.frameGeometry().topLeft(),
             screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                       (screen.height() - outer.height()) / 2));
    // An odd difference is truncated, not rounded.
    QCOMPARE(CentredPos(QSize(1024, 768), QSize(251, 252)), QPoint(386, 258));
}

QTEST_MAIN(TestCpuPeek)
#include "tst_cpupeek.moc"
