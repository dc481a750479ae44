#pragma once
// Where the program finds what it was delivered with, and where it keeps the
// user's books and settings.
//
// Portable: a songguobu.db beside the program (a build folder, a folder
// copied to a USB stick) keeps everything in that folder, as it always did.
// Installed: a program in <prefix>/bin with its delivered files in
// <prefix>/share/songguobu/ (a package) keeps the books, their backups and
// the window places in $XDG_DATA_HOME/songguobu/ and songguobu.ini in
// $XDG_CONFIG_HOME/songguobu/, and writes nothing under <prefix>.

#include <QString>

struct ProgramPlaces {
    bool installed = false;
    QString books;      // folder of songguobu.db, its 备份 and songguobu-windows.ini (trailing '/')
    QString settings;   // the songguobu.ini in use
    QString delivered;  // folder of the help page and of the empty book and settings delivered (trailing '/')
    QString helpers;    // folder of the helper programs (XlsCellReader) (trailing '/')
};

// What the environment says about the user's folders.
struct UserFolders {
    QString home;           // $HOME
    QString xdgDataHome;    // $XDG_DATA_HOME, empty when unset
    QString xdgConfigHome;  // $XDG_CONFIG_HOME, empty when unset
    static UserFolders fromEnvironment();
};

// The choice for a program in programFolder. Installed places are empty when
// the user has no home folder to keep them in (PreparePlaces says so).
ProgramPlaces ChoosePlaces(const QString& programFolder, const UserFolders& user);

// Installed: makes the user's folders (open to the user alone) and copies the
// delivered empty book and settings there when there are none yet; books and
// settings that exist are never touched. Portable: nothing to do. False with
// a Chinese reason when the folders or copies cannot be made.
bool PreparePlaces(const ProgramPlaces& places, QString* why);

// The places of this run, chosen once from the running program's folder and
// the environment; SetProgramFolder (Desktop.h) makes them that one folder.
const ProgramPlaces& Places();
