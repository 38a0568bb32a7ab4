/*
 * Runs a program as a child of GNU timeout, which is itself a child of the test process, and
 * gathers both of its output streams in one text. start() first ends an earlier run; stop() and
 * kill() take over what is left of the output and then drop the QProcess, so output() still
 * answers afterwards while process() returns null.
 */
#include "peerprocess.h"

#include <QFile>
#include <QTcpServer>

#include <signal.h>
#include <sys/prctl.h>

namespace kvtest::peers {

kv::Result<void> PeerProcess::start(const QString &program, const QStringList &arguments, int lifetimeSeconds,
                                    const QString &workingFolder)
{
    // An earlier run ends before its text is cleared, because stop() appends to m_output.
    stop();
    m_output.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setWorkingDirectory(workingFolder);
    // When the test process dies, timeout gets SIGTERM and passes it on.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With a lifetime of 310 this runs "timeout --kill-after=5 310 program ...": SIGTERM after 310
    // seconds, SIGKILL 5 seconds later.
    QStringList args{QStringLiteral("--kill-after=5"), QString::number(lifetimeSeconds), program};
    args += arguments;
    m_process->start(QStringLiteral("/usr/bin/timeout"), args);
    if (!m_process->waitForStarted(10000))
        return kv::makeError(QStringLiteral("Cannot start %1: %2").arg(program, m_process->errorString()));
    return {};
}

bool PeerProcess::isRunning()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return false;
    m_process->waitForFinished(0);
    return m_process->state() != QProcess::NotRunning;
}

void PeerProcess::collectOutput()
{
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
}

void PeerProcess::stop(int graceMs)
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // timeout passes SIGTERM on to the server and ends with it.
        m_process->terminate();
        if (!m_process->waitForFinished(graceMs)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    collectOutput();
    m_process.reset();
}

void PeerProcess::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // SIGKILL to timeout would orphan the server; send it to the server
        // itself (timeout's only child), then let timeout end.
        const qint64 pid = m_process->processId();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (children.open(QIODevice::ReadOnly)) {
            // The list is separated by spaces. When it is empty, split() still gives one empty
            // entry, which reads as 0; the test for > 0 matters because kill(0) would signal the
            // test's own process group.
            const QList<QByteArray> ids = children.readAll().simplified().split(' ');
            for (const QByteArray &id : ids)
                if (id.toLongLong() > 0)
                    ::kill(pid_t(id.toLongLong()), SIGKILL);
        }
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    collectOutput();
    m_process.reset();
}

quint16 freeLocalPort()
{
    QTcpServer server;
    // Port 0 lets the system choose; the port is released again on return.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

} // namespace kvtest::peers
