#include "startandwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

namespace kv::launch {

Result<int> startAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder, WaitMode mode)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    if (mode == WaitMode::Blocking || !QCoreApplication::instance()) {
        process.start();
        if (!process.waitForStarted(-1))
            return makeError(ErrorKind::Failed, process.errorString());
        process.waitForFinished(-1);
        return process.exitCode();
    }
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.error() == QProcess::FailedToStart)
        return makeError(ErrorKind::Failed, process.errorString());
    return process.exitCode();
}

} // namespace kv::launch
