#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

QString PartialFileName(const QString& target) { return target + QStringLiteral(".tmp"); }

void SyncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

bool CommitPartialFile(const QString& partial, const QString& target, bool replace)
{
    bool ok = false;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(partial).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ok = ::fsync(fd) == 0;
        ::close(fd);
    }
    if (ok)
        ok = replace ? ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0
                     : QFile::rename(partial, target);
#else
    if (replace && QFileInfo::exists(target))
        ok = QFile::remove(target) && QFile::rename(partial, target);
    else
        ok = QFile::rename(partial, target);
#endif
    if (!ok) {
        QFile::remove(partial);
        return false;
    }
    SyncFolder(QFileInfo(target).absolutePath());
    return true;
}
