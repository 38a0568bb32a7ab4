/*
 * Starts programs, documents and addresses, either for real through Qt or as entries in a list.
 * DesktopToolLauncher turns Qt's outcomes into results with a reason. RecordingToolLauncher notes
 * each request first, then refuses or reports success, and hands over to the desktop launcher only
 * in runAndWait() with `runForReal` set.
 */
#include "toollauncher.h"

#include <QDesktopServices>
#include <QProcess>

namespace kv::tools {

Result<qint64> DesktopToolLauncher::startProgram(const QString &program, const QStringList &arguments,
                                                 const QString &workingFolder)
{
    qint64 pid = 0;
    // The detached program outlives this one; success means that it started and says nothing of
    // how it ends.
    if (!QProcess::startDetached(program, arguments, workingFolder, &pid))
        return makeError(QStringLiteral("Unable to start %1.").arg(program));
    return pid;
}

Result<void> DesktopToolLauncher::openDocument(const QString &path)
{
    // fromLocalFile() keeps characters such as "#" and "?" as part of the path; parsed as an
    // address they would cut it short.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return makeError(QStringLiteral("No program opens %1.").arg(path));
    return {};
}

Result<void> DesktopToolLauncher::openUrl(const QUrl &url)
{
    if (!QDesktopServices::openUrl(url))
        return makeError(QStringLiteral("No program opens %1.").arg(url.toString()));
    return {};
}

Result<int> DesktopToolLauncher::runAndWait(const QString &program, const QStringList &arguments,
                                            const QString &workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // The program's output goes straight to this process's own output and error channels, so
    // nothing has to be collected here.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // Tested separately, so that a program that can't be started is told apart from one that ran
    // and failed.
    if (!process.waitForStarted(-1))
        return makeError(QStringLiteral("Unable to run %1: %2").arg(program, process.errorString()));
    process.waitForFinished(-1);
    // The exit code has a meaning only after a normal exit. A nonzero code is not an error here;
    // the caller gets it as the value and must judge it.
    if (process.exitStatus() != QProcess::NormalExit)
        return makeError(QStringLiteral("%1 ended abnormally.").arg(program));
    return process.exitCode();
}

Result<qint64> RecordingToolLauncher::startProgram(const QString &program, const QStringList &arguments,
                                                   const QString &workingFolder)
{
    started.append({QStringLiteral("program"), program, arguments, workingFolder});
    if (refuse)
        return makeError(QStringLiteral("Unable to start %1.").arg(program));
    // A made-up process id: the length of the list, counting entries of every kind. After one
    // document and one address, the first program gets 3.
    return qint64(started.size());
}

Result<void> RecordingToolLauncher::openDocument(const QString &path)
{
    started.append({QStringLiteral("document"), path, {}, {}});
    if (refuse)
        return makeError(QStringLiteral("No program opens %1.").arg(path));
    return {};
}

Result<void> RecordingToolLauncher::openUrl(const QUrl &url)
{
    started.append({QStringLiteral("url"), url.toString(), {}, {}});
    if (refuse)
        return makeError(QStringLiteral("No program opens %1.").arg(url.toString()));
    return {};
}

Result<int> RecordingToolLauncher::runAndWait(const QString &program, const QStringList &arguments,
                                              const QString &workingFolder)
{
    started.append({QStringLiteral("run"), program, arguments, workingFolder});
    // `refuse` wins over `runForReal`: the request is recorded, but nothing runs.
    if (refuse)
        return makeError(QStringLiteral("Unable to run %1.").arg(program));
    // Without `runForReal` the program counts as having ended with exit code 0.
    if (!runForReal)
        return 0;
    return DesktopToolLauncher().runAndWait(program, arguments, workingFolder);
}

} // namespace kv::tools
