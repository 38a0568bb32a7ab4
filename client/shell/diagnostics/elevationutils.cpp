/*
 * Copies files and starts programs with the process's own rights, returning a message on failure.
 * A copy is first written under a temporary name and gets its final name once complete, so a
 * failed write leaves no partial destination. Overwriting replaces the destination through
 * QSaveFile; otherwise a hard link creates the name and refuses one that is taken.
 */
#include "elevationutils.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kv::elevation {

bool IsElevated() { return geteuid() == 0; }

bool IsVistaOrLater() { return false; }

namespace {

// Copies the bytes of `in` to `out`; the message names the file that failed.
Result<void> copyBytes(QFile &in, QFileDevice &out, const QString &source, const QString &dest)
{
    // Works in pieces of at most 1 MiB. An empty piece counts as a failure only if the file also
    // reports an error, and a short write ends the copy. Finishing or discarding the output is
    // left to the caller.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return makeError(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
        if (out.write(chunk) != chunk.size())
            return makeError(QStringLiteral("Cannot copy to %1: %2").arg(dest, out.errorString()));
    }
    return {};
}

QString cannotWrite(const QString &dest, const QString &reason)
{
    return QStringLiteral("Cannot copy to %1: %2 (permission is needed to write there)").arg(dest, reason);
}

QString existsAlready(const QString &dest)
{
    return QStringLiteral("Cannot copy to %1: the file exists already").arg(dest);
}

} // namespace

Result<void> PrivilegedCopyFile(const QString &source, const QString &dest, IfExists ifExists)
{
    if (!QFileInfo::exists(source))
        return makeError(QStringLiteral("Cannot copy %1: the file does not exist").arg(source));
    // Spares the copying when the name is already taken; the link below settles the case where it
    // appears later.
    if (ifExists == IfExists::Fail && QFileInfo::exists(dest))
        return makeError(existsAlready(dest));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    if (ifExists == IfExists::Overwrite) {
        QSaveFile out(dest);
        if (!out.open(QIODevice::WriteOnly))
            return makeError(cannotWrite(dest, out.errorString()));
        if (auto copied = copyBytes(in, out, source, dest); !copied)
            return copied;
        // Until this call the old destination is untouched, and an earlier return discards the new
        // content.
        if (!out.commit())
            return makeError(QStringLiteral("Cannot copy to %1: %2").arg(dest, out.errorString()));
    } else {
        // The copy is written beside the destination and then linked to its
        // name: the link fails when another process made the file in the
        // meantime, so an existing file is never replaced.
        QTemporaryFile out(QFileInfo(dest).absolutePath() + QStringLiteral("/.kvcopy-XXXXXX"));
        // The temporary file lies in the destination's folder because a hard link cannot cross
        // file systems.
        if (!out.open())
            return makeError(cannotWrite(dest, out.errorString()));
        if (auto copied = copyBytes(in, out, source, dest); !copied)
            return copied;
        // flush() hands Qt's buffer to the system and must come before fsync(), which forces the
        // data to disk. The name is linked after both, so it does not appear before its content is
        // stored.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            return makeError(QStringLiteral("Cannot copy to %1: %2").arg(dest, out.errorString()));
        // Both names now refer to the same file; the temporary one is removed when the
        // QTemporaryFile is destroyed, and the destination remains.
        if (::link(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(dest).constData()) != 0) {
            // Saved at once, as later calls may change errno.
            const int error = errno;
            if (error == EEXIST)
                return makeError(existsAlready(dest));
            return makeError(cannotWrite(dest, QString::fromLocal8Bit(std::strerror(error))));
        }
    }
    // A temporary file is created for its owner alone, so the source's permissions have to be
    // applied to the copy.
    QFile::setPermissions(dest, QFile::permissions(source));
    return {};
}

// The new process runs detached and with the caller's rights. Its process id is received but not
// passed on, so the caller cannot wait for it.
Result<void> ShellExecuteElevated(const QString &fileName, const QStringList &parameters)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(fileName, parameters, QString(), &pid))
        return makeError(QStringLiteral("Cannot start %1").arg(fileName));
    return {};
}

} // namespace kv::elevation
