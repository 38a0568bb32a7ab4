/*
 * Hands programs to QProcess and files and addresses to the desktop's handlers, and turns each
 * refusal into an error with a message. Success means that the start or the hand-over worked; how
 * the program fares afterwards is not known here.
 */
#include "launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace kv::launch {

Result<qint64> DesktopLauncher::startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (program.trimmed().isEmpty())
        return makeError(QStringLiteral("No program was named."));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    qint64 pid = 0;
    // The detached program outlives this QProcess object, so the local may go out of scope at the
    // return.
    if (!process.startDetached(&pid))
        return makeError(QStringLiteral("The program %1 cannot be started: %2").arg(program, process.errorString()));
    return pid;
}

Result<void> DesktopLauncher::openDocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return makeError(QStringLiteral("The file %1 does not exist.").arg(path));
    // A relative path would give a file URL without a full location, so the path is made absolute
    // first.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return makeError(QStringLiteral("No program opens %1.").arg(path));
    return {};
}

Result<void> DesktopLauncher::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return makeError(QStringLiteral("\"%1\" is no address.").arg(url.toString()));
    if (!QDesktopServices::openUrl(url))
        return makeError(QStringLiteral("No program opens %1.").arg(url.toString()));
    return {};
}

} // namespace kv::launch
