/*
 * Runs a program to its end, either blocking or inside a local event loop, and reports exit code,
 * crash flag and output. Both ways meet at the same end: a time-out kills the program and fails,
 * otherwise the result is read from the finished process. The simpler call wraps the full one and
 * passes on the exit code.
 */
#include "startandwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace kv::launch {

Result<Finished> startAndWaitFor(const QString &program, const QStringList &arguments, const WaitOptions &options)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    if (options.output == Output::Forwarded)
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    bool timedOut = false;
    if (options.mode == WaitMode::Blocking || !QCoreApplication::instance()) {
        process.start();
        if (!process.waitForStarted(-1))
            return makeError(ErrorKind::Failed, process.errorString());
        // waitForFinished also returns false for a program that has already ended, so the state
        // decides whether the limit was really reached.
        if (!process.waitForFinished(options.timeoutMs) && process.state() != QProcess::NotRunning)
            timedOut = true;
    } else {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // finished is not emitted for a program that never started, so this error has to end the
        // loop too.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        process.start();
        // A start that fails at once leaves the state at NotRunning; the loop would then wait for
        // a signal that has already passed.
        if (process.state() != QProcess::NotRunning) {
            if (options.timeoutMs >= 0)
                limit.start(options.timeoutMs);
            loop.exec();
        }
        if (process.error() == QProcess::FailedToStart)
            return makeError(ErrorKind::Failed, process.errorString());
    }
    if (timedOut) {
        process.kill();
        // kill only sends the request; this waits until the process is really gone, before the
        // QProcess is destroyed.
        process.waitForFinished(-1);
        return makeError(ErrorKind::Failed, QStringLiteral("The program did not end within %1 ms.").arg(options.timeoutMs));
    }
    Finished finished;
    finished.exitCode = process.exitCode();
    finished.crashed = process.exitStatus() == QProcess::CrashExit;
    if (options.output == Output::Captured)
        finished.output = process.readAllStandardOutput();
    return finished;
}

Result<int> startAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder, WaitMode mode)
{
    auto finished = startAndWaitFor(program, arguments, {workingFolder, mode});
    if (!finished)
        return finished.failure();
    return finished->exitCode;
}

} // namespace kv::launch
