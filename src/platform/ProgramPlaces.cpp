#include "ProgramPlaces.h"

#include "Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBook = QStringLiteral("songguobu.db");
const QString kSettings = QStringLiteral("songguobu.ini");
const QString kFolderName = QStringLiteral("songguobu");

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

ProgramPlaces portable(const QString& folder)
{
    const QString f = withSlash(folder);
    return {false, f, f + kSettings, f, f};
}

// An XDG base folder: the variable when it is an absolute path (the
// freedesktop.org rules ignore a relative one), else its default under home.
QString baseFolder(const QString& variable, const QString& home, const QString& fallback)
{
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable))
        return QDir::cleanPath(variable);
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

// Makes the folder and every missing folder above it open to the user alone,
// as the XDG base folders are to be made.
bool makeFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makeFolder(parent))
        return false;
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || errno == EEXIST;
}

// Copies a delivered file to target, open to the user alone, unless target
// exists. The copy is made under a name of its own and linked into place, so
// that a second start at the same moment neither finds half a file nor
// replaces the first one's.
bool copyIfAbsent(const QString& source, const QString& target, QString* why)
{
    if (QFileInfo::exists(target))
        return true;
    const QString partial = target + QStringLiteral(".new-%1").arg(::getpid());
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        *why = QStringLiteral("不能把“%1”复制到“%2”。").arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target));
        return false;
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    const bool linked = ::link(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0;
    const int error = errno;
    QFile::remove(partial);
    if (!linked && error != EEXIST) {
        *why = QStringLiteral("不能写“%1”。").arg(QDir::toNativeSeparators(target));
        return false;
    }
    return true;
}

std::optional<ProgramPlaces> g_places;

}  // namespace

UserFolders UserFolders::fromEnvironment()
{
    return {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")};
}

ProgramPlaces ChoosePlaces(const QString& programFolder, const UserFolders& user)
{
    const QDir folder(programFolder);
    if (folder.exists(kBook))
        return portable(programFolder);
    // <prefix>/bin beside <prefix>/share/songguobu holding the delivered settings.
    const QString prefix = QFileInfo(QDir::cleanPath(programFolder)).path();
    const QString delivered = prefix + QStringLiteral("/share/songguobu/");
    if (QFileInfo(QDir::cleanPath(programFolder)).fileName() != QLatin1String("bin") || !QFileInfo::exists(delivered + kSettings))
        return portable(programFolder);
    ProgramPlaces p;
    p.installed = true;
    p.delivered = delivered;
    p.helpers = prefix + QStringLiteral("/lib/songguobu/");
    const QString data = baseFolder(user.xdgDataHome, user.home, QStringLiteral(".local/share"));
    const QString config = baseFolder(user.xdgConfigHome, user.home, QStringLiteral(".config"));
    if (!data.isEmpty())
        p.books = data + QLatin1Char('/') + kFolderName + QLatin1Char('/');
    if (!config.isEmpty())
        p.settings = config + QLatin1Char('/') + kFolderName + QLatin1Char('/') + kSettings;
    return p;
}

bool PreparePlaces(const ProgramPlaces& places, QString* why)
{
    if (!places.installed)
        return true;
    if (places.books.isEmpty() || places.settings.isEmpty()) {
        *why = QStringLiteral("找不到用户的主文件夹（HOME），不知道把帐簿放在哪里。");
        return false;
    }
    const QString settingsFolder = QFileInfo(places.settings).path();
    for (const QString& folder : {places.books, settingsFolder}) {
        if (!makeFolder(folder)) {
            *why = QStringLiteral("不能建立文件夹“%1”。").arg(QDir::toNativeSeparators(QDir::cleanPath(folder)));
            return false;
        }
    }
    return copyIfAbsent(places.delivered + kSettings, places.settings, why) &&
           copyIfAbsent(places.delivered + kBook, places.books + kBook, why);
}

const ProgramPlaces& Places()
{
    if (!g_places)
        g_places = ChoosePlaces(QCoreApplication::applicationDirPath(), UserFolders::fromEnvironment());
    return *g_places;
}

void SetProgramFolder(const QString& folder)
{
    if (folder.isEmpty())
        g_places.reset();
    else
        g_places = portable(folder);
}
