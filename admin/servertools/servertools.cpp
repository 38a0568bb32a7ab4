/*
 * Finds the server and client folders in the registry, works out program paths from them and
 * starts programs through a replaceable runner. Every start ends in run(), but a path gets there
 * only after checkNotReplaceable() has accepted it. For the configuration and database utilities
 * refreshLocalCopy() comes first and hands over the path of the local copy, while the client and
 * its installer start where they lie. Failures travel back as Result values whose text is ready to
 * show.
 */
#include "servertools.h"

#include <launcher/startandwait.h>
#include <tools/common/programfiles.h>
#include <tools/common/trustedpath.h>
#include <fs/fileresolver.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::servertools {

namespace {

// Folder strings are later joined to file names by plain concatenation, so they need the slash:
// C:\Kv becomes C:/Kv/. An empty path stays empty, because offersRunClient() takes an empty
// clientDir as no client.
QString withSlash(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

Result<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return file.readAll();
}

QByteArray sha256(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

} // namespace

WaitingRunner eventLoopRunner()
{
    return [](const QString &program, const QStringList &arguments) -> Result<int> {
        auto ran = launch::startAndWait(program, arguments);
        if (!ran)
            return ran.failure().reworded(QStringLiteral("%1: %2").arg(program, ran.error()));
        return ran;
    };
}

Result<ServerToolsSetup> readSetup(const registry::Registry *machine, const QString &programFolder)
{
    ServerToolsSetup setup;
    setup.programFolder = withSlash(programFolder);
    setup.executableSuffix = tools::programFileName(QString());
    if (!machine)
        return makeError(ErrorKind::NotConfigured, servertoolstexts::noServer());
    const auto folder = ServerFolder::fromRegistry(*machine);
    if (!folder)
        return makeError(ErrorKind::NotConfigured, servertoolstexts::noServer());
    setup.serverDir = folder->path();
    // A missing or blank ClientDir isn't an error: after trimming it is empty, and the window
    // offers the installer instead.
    setup.clientDir = withSlash(machine->readString(QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 5"), QStringLiteral("ClientDir")).value_or(QString()).trimmed());
    return setup;
}

ServerTools::ServerTools(ServerToolsSetup setup, WaitingRunner runner) : m_setup(std::move(setup)), m_runner(std::move(runner))
{
    // Tests the member, since the parameter has been moved from.
    if (!m_runner)
        m_runner = eventLoopRunner();
}

QString ServerTools::serverProgram(Program program) const
{
    const QString relative = program == Program::Configuration ? QStringLiteral("Configuration/KvConfig") : QStringLiteral("KvDbUtil");
    // When the resolver finds nothing, the plain joined path is returned, so refreshLocalCopy()
    // can test it with isFile() and go on to the local copy.
    return fs::defaultFileResolver().find(m_setup.serverDir, relative + m_setup.executableSuffix)
        .value_or(m_setup.serverDir + relative + m_setup.executableSuffix);
}

QString ServerTools::localProgram(Program program) const
{
    return m_setup.programFolder + (program == Program::Configuration ? QStringLiteral("KvConfig") : QStringLiteral("KvDbUtil")) +
           m_setup.executableSuffix;
}

Result<QString> ServerTools::refreshLocalCopy(Program program) const
{
    const QString from = serverProgram(program);
    const QString to = localProgram(program);
    if (QFileInfo(from).isFile()) {
        if (auto trusted = tools::checkNotReplaceable(from, tools::Owners::Any); !trusted)
            return trusted.failure().reworded(servertoolstexts::notTrusted().arg(from, trusted.error()))
                .as(ErrorKind::Refused);
        auto bytes = readWhole(from);
        if (!bytes)
            return bytes.failure();
        // The digest of the bytes in memory is the yardstick for both files below. A difference in
        // the local file means it doesn't hold these bytes; one in the server's file means it
        // changed meanwhile.
        const QByteArray expected = sha256(*bytes);
        if (auto written = tools::replaceFileWith(*bytes, to, 0755); !written)
            return written.failure().reworded(servertoolstexts::notTrusted().arg(to, written.error()));
        auto local = readWhole(to);
        auto again = readWhole(from);
        if (!local || !again || sha256(*local) != expected || sha256(*again) != expected)
            return makeError(ErrorKind::Conflict,
                             servertoolstexts::notTrusted().arg(to, QStringLiteral("the copy differs from %1 (it changed while it was copied).").arg(from)));
    }
    // No server copy: the local one that is there, if it is ours alone.
    if (!QFileInfo(to).isFile())
        return makeError(ErrorKind::NotFound, QStringLiteral("%1: No such file or directory").arg(to));
    // Reached after a fresh copy as well, so whichever way the file came to be here, it passes
    // this check before its path is returned.
    if (auto trusted = tools::checkNotReplaceable(to); !trusted)
        return trusted.failure().reworded(servertoolstexts::notTrusted().arg(to, trusted.error()))
            .as(ErrorKind::Refused);
    return to;
}

Result<void> ServerTools::run(const QString &program) const
{
    // Only a failure of the runner is passed on; the program's exit code is dropped, so any code
    // counts as a finished run.
    auto ran = m_runner(program, {});
    if (!ran)
        return ran.failure();
    return {};
}

Result<void> ServerTools::runCopied(Program program) const
{
    auto local = refreshLocalCopy(program);
    if (!local)
        return local.failure();
    return run(*local);
}

Result<void> ServerTools::runClient() const
{
    const QString program = m_setup.clientDir + QStringLiteral("KvStart") + m_setup.executableSuffix;
    // Uses the default owner rule, as for local copies, not Owners::Any as for files in the server
    // folder.
    if (auto trusted = tools::checkNotReplaceable(program); !trusted)
        return trusted.failure().reworded(servertoolstexts::notTrusted().arg(program, trusted.error()))
            .as(ErrorKind::Refused);
    return run(program);
}

Result<void> ServerTools::installClient() const
{
    const QString relative = QStringLiteral("Installers/QNKV5Client_Install") + m_setup.executableSuffix;
    const QString program = fs::defaultFileResolver().find(m_setup.serverDir, relative).value_or(m_setup.serverDir + relative);
    if (auto trusted = tools::checkNotReplaceable(program, tools::Owners::Any); !trusted)
        return trusted.failure().reworded(servertoolstexts::notTrusted().arg(program, trusted.error()))
            .as(ErrorKind::Refused);
    return run(program);
}

} // namespace kv::servertools
