/*
 * Writes files in two ways. AtomicFileWriter fills a temporary file beside the target and renames
 * it into place in commit; its descriptor and temporary name are the state that cancel clears, on
 * failure as well as on destruction. The append and private-file functions work on the named file
 * itself, through openPlainFile, which checks the opened descriptor before anything is written.
 * Failures come back as Io errors naming the path.
 */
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

// Can be called repeatedly, since each member is reset once released. After a successful commit
// both are already clear, so the destructor does nothing.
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
    // A writer used again drops its unfinished file first, or that temporary file would stay
    // behind.
    cancel();
    m_path = path;
    const QByteArray target = QFile::encodeName(path);
    struct stat existing {};
    bool exists = false;
    // lstat describes a link itself rather than its target. ENOENT is the one error that passes,
    // meaning a new file.
    if (::lstat(target.constData(), &existing) == 0) {
        if (S_ISLNK(existing.st_mode))
            return ioError(path, QStringLiteral("it is a symbolic link, which is not followed"));
        if (!S_ISREG(existing.st_mode))
            return ioError(path, QStringLiteral("it is not a plain file"));
        // A rename needs write permission on the folder, not on the file, so without this check a
        // read-only target would be replaced.
        if (::access(target.constData(), W_OK) != 0)
            return ioError(path, systemText(errno));
        exists = true;
    } else if (errno != ENOENT) {
        return ioError(path, systemText(errno));
    }

    // A fresh name each time; O_EXCL with O_NOFOLLOW refuses whatever already
    // stands at it, a link included.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Extending the target's own name keeps the temporary file in the same folder, which the
        // final rename relies on.
        const QByteArray temp = target + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == ELOOP)
                continue;
            return ioError(path, systemText(errno));
        }
        m_fd = fd;
        m_temp = temp;
        // The umask has already trimmed the mode given to open, so fchmod sets the old one
        // exactly: a 0640 target stays 0640. The mask drops the file type bits.
        if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
            // errno is saved first because the close and unlink in cancel may change it.
            const int err = errno;
            cancel();
            return ioError(path, systemText(err));
        }
        return {};
    }
    return ioError(path, QStringLiteral("no temporary name could be made beside it"));
}

// After a failure the temporary file is gone and the writer is closed, so further writes and
// commit fail until open is called again.
Result<void> AtomicFileWriter::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return ioError(m_path, QStringLiteral("the file is not open"));
    qint64 done = 0;
    while (done < size) {
        // write may take fewer bytes than asked: with 10 to write and 4 taken, the next round
        // starts at offset 4 with 6 left.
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
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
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
    // The temporary name no longer exists, so cancel must not try to unlink it.
    m_temp.clear();
    return {};
}

namespace {

// Opens without following a link or blocking on a pipe and checks that a plain
// file with no second name was opened.
Result<int> openPlainFile(const QString &path, int flags, int mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ELOOP)
            return ioError(path, QStringLiteral("it is a symbolic link, which is not followed"));
        if (errno == ENXIO) // a pipe nobody reads, or a device without its driver
            return ioError(path, QStringLiteral("it is not a plain file"));
        return ioError(path, systemText(errno));
    }
    struct stat st {};
    QString why;
    // Checking the descriptor rather than the path ensures that the file examined is the one
    // written, even if the name changes meanwhile.
    if (::fstat(fd, &st) != 0)
        why = systemText(errno);
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("it is not a plain file");
    else if (st.st_nlink > 1)
        why = QStringLiteral("it is also known under another name");
    if (!why.isEmpty()) {
        ::close(fd);
        return ioError(path, why);
    }
    // Blocking writes from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Unlike AtomicFileWriter::write, this leaves the descriptor open on failure; closing it is up to
// the caller.
Result<void> writeAll(int fd, const QString &path, const QByteArray &content)
{
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ioError(path, systemText(errno));
        }
        done += n;
    }
    return {};
}

} // namespace

Result<void> appendToFile(const QString &path, const QByteArray &content, int mode)
{
    auto fd = openPlainFile(path, O_WRONLY | O_APPEND | O_CREAT, mode);
    if (!fd)
        return fd.failure();
    Result<void> written = writeAll(*fd, path, content);
    ::close(*fd);
    return written;
}

// The 0600 passed to open counts only when the file is created; fchmod brings an existing one to
// the same mode.
Result<int> openPrivateFileForWriting(const QString &path)
{
    auto fd = openPlainFile(path, O_WRONLY | O_CREAT, 0600);
    if (!fd)
        return fd;
    // Emptied and closed to others only once it is known to be a plain file.
    if (::ftruncate(*fd, 0) != 0 || ::fchmod(*fd, 0600) != 0) {
        const int err = errno;
        ::close(*fd);
        return ioError(path, systemText(err));
    }
    return fd;
}

// An early return destroys the writer, which removes the temporary file and leaves the target
// untouched.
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
