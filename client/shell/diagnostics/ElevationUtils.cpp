/*
 * Copies files and starts programs with the rights the process already has, and reports failures
 * as a Result with a readable message. The copy goes through QSaveFile, so the destination gets
 * its new content in one step at commit().
 */
#include "ElevationUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <unistd.h>

namespace kv::elevation {

// True when the effective user is root, which also covers a program started with set-user-id root.
bool IsElevated() { return geteuid() == 0; }

bool IsVistaOrLater() { return false; }

Result<void> PrivilegedCopyFile(const QString &source, const QString &dest, IfExists ifExists)
{
    if (!QFileInfo::exists(source))
        return makeError(QStringLiteral("Cannot copy %1: the file does not exist").arg(source));
    if (ifExists == IfExists::Fail && QFileInfo::exists(dest))
        return makeError(QStringLiteral("Cannot copy to %1: the file exists already").arg(dest));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly))
        return makeError(QStringLiteral("Cannot copy to %1: %2 (permission is needed to write there)")
                             .arg(dest, out.errorString()));
    // Reads at most 1 MiB at a time, so a 2.5 MiB file takes three rounds. Leaving early destroys
    // the uncommitted QSaveFile, which discards the partial copy and keeps an existing destination
    // as it was.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return makeError(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
        if (out.write(chunk) != chunk.size())
            return makeError(QStringLiteral("Cannot copy to %1: %2").arg(dest, out.errorString()));
    }
    if (!out.commit())
        return makeError(QStringLiteral("Cannot copy to %1: %2").arg(dest, out.errorString()));
    QFile::setPermissions(dest, QFile::permissions(source));
    return {};
}

// Success means that the program was started; its exit code is not seen. The empty working
// directory lets it inherit the caller's.
Result<void> ShellExecuteElevated(const QString &fileName, const QStringList &parameters)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(fileName, parameters, QString(), &pid))
        return makeError(QStringLiteral("Cannot start %1").arg(fileName));
    return {};
}

} // namespace kv::elevation
