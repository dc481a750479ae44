#include "Startup.h"

#include "About.h"
#include "Data_base.h"
#include "Main.h"
#include "platform/MsgBox.h"

#include <QFont>
#include <QScreen>
#include <exception>

void InitResources()
{
    // The pictures live in the core library, which a static link would otherwise drop.
    Q_INIT_RESOURCE(forms);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    InitResources();
    setApplicationName(QStringLiteral("SongGuoBu"));
    setWindowIcon(QIcon(QStringLiteral(":/forms/songguobu.png")));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MessageBox(QString::fromStdString(e.what()), QStringLiteral("松果簿"), 16);
    } catch (...) {
        MessageBox(QStringLiteral("未知错误"), QStringLiteral("松果簿"), 16);
    }
    return false;
}

void InstallFontSubstitutions()
{
    const QStringList song = {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
    for (const char* family : {"宋体", "新宋体", "SimSun", "NSimSun"})
        QFont::insertSubstitutions(QString::fromUtf8(family), song);
}

bool StartUp()
{
    InstallFontSubstitutions();
    Form1 = new TForm1;
    if (Form1->terminated())
        return false;
    if (!TDataModule1::Create(qApp))
        return false;
    AboutBox = new TAboutBox(Form1);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Form1->setGeometry(screen->availableGeometry());
    Form1->showMaximized();
    return true;
}

void ShutDown()
{
    delete Form1;  // owns the dialogs
    delete DataModule1;
}
