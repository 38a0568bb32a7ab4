#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Error ioError(const QString &path, const QString &why)
{
    return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1: %2").arg(path, why));
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() { cancel(); }

void AtomicFileWriter::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

Result<void> AtomicFileWriter::open(const QString &path)
{
    cancel();
    m_path = path;
    const QByteArray target = QFile::encodeName(path);
    struct stat existing {};
    bool exists = false;
    if (::lstat(target.constData(), &existing) == 0) {
        if (S_ISLNK(existing.st_mode))
            return ioError(path, QStringLiteral("it is a symbolic link, which is not followed"));
        if (!S_ISREG(existing.st_mode))
            return ioError(path, QStringLiteral("it is not a plain file"));
        if (::access(target.constData(), W_OK) != 0)
            return ioError(path, systemText(errno));
        exists = true;
    } else if (errno != ENOENT) {
        return ioError(path, systemText(errno));
    }

    // A fresh name each time; O_EXCL with O_NOFOLLOW refuses whatever already
    // stands at it, a link included.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temp = target + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == ELOOP)
                continue;
            return ioError(path, systemText(errno));
        }
        m_fd = fd;
        m_temp = temp;
        if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
            const int err = errno;
            cancel();
            return ioError(path, systemText(err));
        }
        return {};
    }
    return ioError(path, QStringLiteral("no temporary name could be made beside it"));
}

Result<void> AtomicFileWriter::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return ioError(m_path, QStringLiteral("the file is not open"));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            cancel();
            return ioError(m_path, systemText(err));
        }
        done += n;
    }
    return {};
}

Result<void> AtomicFileWriter::commit()
{
    if (m_fd < 0)
        return ioError(m_path, QStringLiteral("the file is not open"));
    if (::fsync(m_fd) != 0) {
        const int err = errno;
        cancel();
        return ioError(m_path, systemText(err));
    }
    ::close(m_fd);
    m_fd = -1;
    // The target may have been replaced by a link since open(); the rename
    // replaces the link itself, never what it points to.
    if (::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int err = errno;
        cancel();
        return ioError(m_path, systemText(err));
    }
    m_temp.clear();
    return {};
}

Result<void> writeFileAtomically(const QString &path, const QByteArray &content)
{
    AtomicFileWriter writer;
    if (auto opened = writer.open(path); !opened)
        return opened;
    if (auto written = writer.write(content); !written)
        return written;
    return writer.commit();
}

} // namespace kv
