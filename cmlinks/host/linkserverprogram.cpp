/*
 * Holds the start-up steps of a link server program. linkServerMode() reads the switches,
 * runRegistration() handles the two registration modes and gives the exit code, and startServing()
 * opens the socket for the class. In Serve mode the idle signal of the server quits the
 * application; in Interactive mode nothing here ends it.
 */
#include "linkserverprogram.h"

#include <contract/linkmodules.h>
#include <registry/registry.h>

#include <QCoreApplication>
#include <QFile>

namespace kv::cmlinks {

LinkServerMode linkServerMode(const QStringList &arguments)
{
    LinkServerMode mode = LinkServerMode::Interactive;
    for (const QString &argument : arguments) {
        // Skips plain arguments, such as the class id that a caller puts after the embedding
        // switch.
        if (!argument.startsWith(QLatin1Char('/')) && !argument.startsWith(QLatin1Char('-')))
            continue;
        const QString name = argument.mid(1).toUpper();
        // Registration switches return at once and so win over a serving switch in any position:
        // "-Embedding /RegServer" gives Register. Of the two registration switches, the first one
        // counts.
        if (name == QLatin1String("REGSERVER"))
            return LinkServerMode::Register;
        if (name == QLatin1String("UNREGSERVER"))
            return LinkServerMode::Unregister;
        if (name == QLatin1String("EMBEDDING") || name == QLatin1String("AUTOMATION"))
            mode = LinkServerMode::Serve;
    }
    return mode;
}

std::optional<int> runRegistration(LinkServerMode mode, registry::Registry &registry,
                                   const LinkServerDescription &description)
{
    if (mode != LinkServerMode::Register && mode != LinkServerMode::Unregister)
        return std::nullopt;
    auto done = mode == LinkServerMode::Register
                    ? registerLinkServer(registry, description, QCoreApplication::applicationFilePath())
                    : unregisterLinkServer(registry, description);
    if (!done)
        qWarning("%s", qPrintable(done.error()));
    return done ? 0 : 1;
}

int serverIdleTimeoutMs()
{
    // A variable that is set but holds no number reads as 0, which LinkHostServer takes as no idle
    // limit.
    return qEnvironmentVariableIsSet("KV_LINKSERVER_IDLE_MS") ? qEnvironmentVariableIntValue("KV_LINKSERVER_IDLE_MS")
                                                              : 5000;
}

QString programVersionText()
{
    QFile file(QCoreApplication::applicationFilePath() + QStringLiteral(".version"));
    // Only the first line counts; the fixed version below stands in when the file cannot be
    // opened.
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readLine()).trimmed();
    return QStringLiteral("5.0.0.0");
}

Result<void> registerLinkServer(registry::Registry &registry, const LinkServerDescription &description,
                                const QString &programPath)
{
    return registerLocalLinkServer(registry, description.linkName, description.classId, programPath);
}

Result<void> unregisterLinkServer(registry::Registry &registry, const LinkServerDescription &description)
{
    // The class key goes first; if that fails, the `Modules` value stays.
    if (auto removed = registry.deleteKey(classKey(description.classId)); !removed)
        return removed;
    return registry.deleteValue(registry::modulesKey(), description.linkName);
}

Result<void> registerSurrogateLinkServer(registry::Registry &registry, const QString &linkName, const QUuid &classId,
                                         const QString &modulePath, const QString &surrogatePath)
{
    // Written before the class is registered as a local server, so a failure here leaves no new
    // registration that lacks its module.
    if (auto written = registry.writeString(classKey(classId), surrogateModuleValue(), modulePath); !written)
        return written;
    return registerLocalLinkServer(registry, linkName, classId, surrogatePath);
}

Result<bool> startServing(LinkHostServer &server, const LinkServerDescription &description, LinkServerMode mode,
                          int idleMs)
{
    auto listening = server.listen(linkServerSocketPath(description.classId));
    // Losing to a running server is an expected outcome, so it becomes a successful false and not
    // an error.
    if (!listening)
        return listening.failedWith(ErrorKind::Conflict) ? Result<bool>(false) : Result<bool>(listening.failure());
    if (mode == LinkServerMode::Serve) {
        server.setIdleTimeout(idleMs);
        QObject::connect(&server, &LinkHostServer::idle, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    return true;
}

} // namespace kv::cmlinks
