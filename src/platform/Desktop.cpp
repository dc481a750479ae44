#include "Desktop.h"

#include "ProgramPlaces.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <unistd.h>

QVariant Setting(const QString& key, const QVariant& defaultValue)
{
    QSettings s(Places().settings, QSettings::IniFormat);
    return s.value(key, defaultValue);
}

SingleInstance::SingleInstance(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_lock = std::make_unique<QLockFile>(dir + '/' + name + QStringLiteral(".lock"));
    // Only a live owner blocks; a lock of a process that is gone is taken over.
    m_lock->setStaleLockTime(0);
    m_running = !m_lock->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

quint64 PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? quint64(pages) * quint64(size) : 0;
}

void OpenAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

void CenterOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(s.left() + (s.width() - size.width()) / 2, s.top() + (s.height() - size.height()) / 2);
}

QFont SongFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

namespace {
QString placementFile() { return Places().books + QStringLiteral("songguobu-windows.ini"); }

// Stores a window's placement when it closes.
class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QWidget* window, const QString& key) : QObject(window), m_key(key) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            store(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void store(QWidget* w)
    {
        QSettings places(placementFile(), QSettings::IniFormat);
        const bool maximised = w->isMaximized();
        places.setValue(m_key + QStringLiteral("/Maximized"), maximised);
        // A maximised window keeps the place it had before, for when it is restored.
        if (!maximised && !w->isMinimized())
            places.setValue(m_key + QStringLiteral("/Geometry"), w->geometry());
    }
    QString m_key;
};
}  // namespace

void RememberPlacement(QWidget* subWindow, const QString& key)
{
    const QSettings places(placementFile(), QSettings::IniFormat);
    const QRect stored = places.value(key + QStringLiteral("/Geometry")).toRect();
    if (stored.isValid() && stored.width() >= 100 && stored.height() >= 60)
        subWindow->setGeometry(stored);
    else
        subWindow->resize(subWindow->sizeHint());  // the designed size
    if (places.value(key + QStringLiteral("/Maximized")).toBool())
        subWindow->setWindowState(subWindow->windowState() | Qt::WindowMaximized);
    subWindow->installEventFilter(new PlacementKeeper(subWindow, key));
}
