#pragma once
// Program start: the application with its error handler, the main window,
// the data module and the dialogs that are created once and reused.

#include <QApplication>

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    // An error that no window catches is shown in an error box; the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Makes the built-in pictures available (tests call it too).
void InitResources();

// Loads Qt's own Chinese texts (qtbase_zh_CN); false when they are not installed.
bool InstallQtTranslations(QCoreApplication* app);

// The fonts 宋体 and 新宋体 resolve to AR PL UMing CN, then Noto Serif CJK SC.
void InstallFontSubstitutions();

// Creates the dialogs that live for the whole run, once each, in start-up order.
void CreateDialogs(QWidget* owner);

// Runs the start-up sequence up to the message loop. False when the program
// must end (another copy runs, or the books cannot be opened).
bool StartUp();
// Frees what StartUp made, in reverse order.
void ShutDown();
