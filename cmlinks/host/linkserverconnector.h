#pragma once

#include <contract/linkmodules.h>

#include <QStringList>

namespace kv::cmlinks {

struct LinkServerConnectOptions {
    int startTimeoutMs = 15000; // for a server that has to be started first
    int callTimeoutMs = -1;     // per call; -1: as long as the server lives
};

// The switch with which a caller starts a link server program to serve
// objects; the class id follows it (a program serving one class ignores it).
inline QString embeddingSwitch() { return QStringLiteral("-Embedding"); }

// A new object of the link class `classId`, served by `program`: connects to
// the program's running server, or starts it first (with the embedding
// switch) and waits for it to listen. The program path comes from the
// machine's registry and must be absolute.
Result<LinkRef> connectLinkServer(const QUuid &classId, const QString &program,
                                  const LinkServerConnectOptions &options = {});

// Lets `factory` create objects of out-of-process link servers.
void installLinkServerConnector(LinkObjectFactory &factory, const LinkServerConnectOptions &options = {});

} // namespace kv::cmlinks
