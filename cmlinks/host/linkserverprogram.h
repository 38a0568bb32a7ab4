#pragma once

#include "linkhostserver.h"

#include <QStringList>

#include <optional>
#include <QUuid>

namespace kv::registry {
class Registry;
}

namespace kv::cmlinks {

// What a link server program registers.
struct LinkServerDescription {
    QString linkName; // its value name under the `Modules` key
    QUuid classId;
};

// How the program was asked to run, from its switches (after "/" or "-", in any case).
enum class LinkServerMode {
    Register,   // REGSERVER: write the registrations and end
    Unregister, // UNREGSERVER: remove them and end
    Serve,      // AUTOMATION or EMBEDDING: started by a caller; ends when the last object is released
    Interactive // started by a user: serves until the user ends it
};

LinkServerMode linkServerMode(const QStringList &arguments);

// For the switches REGSERVER and UNREGSERVER: does the registration and
// gives the program's exit code; nullopt for the other modes.
std::optional<int> runRegistration(LinkServerMode mode, registry::Registry &registry,
                                   const LinkServerDescription &description);
// How long a server started by a caller stays after its last caller:
// KV_LINKSERVER_IDLE_MS, else 5 seconds.
int serverIdleTimeoutMs();
// The program's version, from the ".version" file beside it.
QString programVersionText();

// Writes or removes the program's registrations (its class under the class
// key, pointing at `programPath`, and its `Modules` value).
Result<void> registerLinkServer(registry::Registry &registry, const LinkServerDescription &description,
                                const QString &programPath);
Result<void> unregisterLinkServer(registry::Registry &registry, const LinkServerDescription &description);

// An in-process link module served out of process by the surrogate program
// KvLinkHost: the class is registered as a local server (the surrogate) and
// names its module, so the module runs apart from its callers.
inline QString surrogateModuleValue() { return QStringLiteral("SurrogateModule"); }
Result<void> registerSurrogateLinkServer(registry::Registry &registry, const QString &linkName, const QUuid &classId,
                                         const QString &modulePath, const QString &surrogatePath);

// The serving part of a link server program: listens for the class and, in
// Serve mode, quits the application once no caller has held an object for
// `idleMs`. Returns false (and the program should end at once) when another
// process of the class already serves.
Result<bool> startServing(LinkHostServer &server, const LinkServerDescription &description, LinkServerMode mode,
                          int idleMs = 5000);

} // namespace kv::cmlinks
