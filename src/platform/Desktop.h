#pragma once
// Small services of the desktop: settings, the single
// instance lock, the machine's memory, opening addresses, centring dialogs.

#include <QString>
#include <QVariant>
#include <memory>

class QFont;
class QLockFile;
class QSize;
class QWidget;

// Tests point the program at a folder of their own, used as a portable copy
// uses the folder beside it (ProgramPlaces.h); an empty folder ends that.
void SetProgramFolder(const QString& folder);

// Settings from songguobu.ini (beside the program, or the user's own when
// installed: ProgramPlaces.h); absent keys give the default.
// The program only reads that file: it is the one people edit, and writing
// it would drop their comments.
QVariant Setting(const QString& key, const QVariant& defaultValue = {});

// A window inside the main window's frame opens where the user left it last
// time (place, size, maximised), kept under key in songguobu-windows.ini
// beside the books; the first time it opens at its designed size. Its
// placement is stored as it closes; a file that cannot be written keeps the old one.
void RememberPlacement(QWidget* subWindow, const QString& key);

// Holds the lock that lets one copy of the program run at a time. A lock left
// by a copy that crashed does not count.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    bool alreadyRunning() const { return m_running; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_running = false;
};

quint64 PhysicalMemoryBytes();

// Asks the desktop to open a web or "mailto:" address; failures are silent.
void OpenAddress(const QString& address);

// left = integer part of (screen width - window width) / 2, top likewise.
void CenterOnScreen(QWidget* window);

// The font 宋体 at a size in pixels.
QFont SongFont(int pixels, bool bold = false);

