// Saving through a temporary file and an atomic rename.
#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velapad {

namespace {

QString SystemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The file a path names once its symbolic links are followed (the path itself when it is new).
QString ResolvedTarget(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

} // namespace

QString WriteFileSafely(const QString& path, const QByteArray& bytes, int newFileMode) {
    const QString target = ResolvedTarget(path);
    const QByteArray targetName = QFile::encodeName(target);
    const QString folder = QFileInfo(target).absolutePath();
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return QStringLiteral("Cannot save “%1”: it is not a regular file.").arg(path);

    QByteArray tmpl = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName() +
                                        QStringLiteral(".velapad-XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return QStringLiteral("Cannot save “%1”: %2 (the folder is not writable).")
            .arg(path, SystemError(errno));

    int err = 0;
    if (!WriteAll(fd, bytes.constData(), bytes.size())) err = errno;
    if (!err) {
        mode_t mode;
        if (exists) {
            mode = old.st_mode & 07777;
            // Keeping the owner needs privileges; without them the file becomes the saver's own.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            }
        } else if (newFileMode >= 0) {
            mode = mode_t(newFileMode) & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0) err = errno;
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmpl.constData(), targetName.constData()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.constData());
        return QStringLiteral("Cannot save “%1”: %2.").arg(path, SystemError(err));
    }
    // The rename itself is durable once the folder is synced.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace velapad
