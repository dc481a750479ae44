#include "Help.h"

#include "platform/ProgramPlaces.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

void ShowHelp(QWidget* owner)
{
    static QPointer<QTextBrowser> window;
    const QString path = Places().delivered + QStringLiteral("松果簿.html");
    if (!QFile::exists(path))
        return;
    if (!window) {
        window = new QTextBrowser(owner);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the main window ends the program even while help is open.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        window->setObjectName(QStringLiteral("HelpWindow"));
        window->setWindowTitle(QStringLiteral("松果簿 帮助"));
        window->setWindowIcon(QIcon(QStringLiteral(":/forms/songguobu.png")));
        window->setOpenExternalLinks(true);
    }
    window->setSource(QUrl::fromLocalFile(path));
    window->showMaximized();
    window->raise();
    window->activateWindow();
}
