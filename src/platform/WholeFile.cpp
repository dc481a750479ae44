#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

bool CreateEmptyFileLike(const QString& path, const QString& model)
{
#ifdef Q_OS_UNIX
    // The model is only stat()ed: a descriptor of the books, once closed,
    // would drop SQLite's locks on them.
    struct stat st {};
    if (::stat(QFile::encodeName(model).constData(), &st) != 0)
        return false;
    const mode_t mode = st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID | S_ISVTX);
    // Made with no access at all and given the model's bits after: the umask
    // can only take bits away, and nobody else may open it meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, mode) == 0;
    ::close(fd);
    if (!ok)
        QFile::remove(path);
    return ok;
#else
    Q_UNUSED(model);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#endif
}
