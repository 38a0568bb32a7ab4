#pragma once

// What the conformance kit needs to know of a GoldMine link over the
// GoldMine fixture, and the private surroundings of a test process that
// starts link server programs.

#include "goldminefixture.h"

#include <linkconformance.h>

#include <QFile>

namespace kvtest {

// The test process gets a runtime folder (for the servers' sockets) and a
// registry of its own; the servers it starts inherit both, and end half a
// second after their last caller.
inline void useOwnRuntimeAndRegistry(const QString &folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/config")).toLocal8Bit());
    qputenv("KV_LINKSERVER_IDLE_MS", "500");
}

inline void describeGoldMine(ConformanceSubject &subject, const GoldMineFolder &gm)
{
    subject.configuration = gm.configuration();
    subject.user = QStringLiteral("master");
    subject.password = QStringLiteral("secret");
    subject.wrongPassword = QStringLiteral("guess");
    subject.knownContactId = QStringLiteral("A1");
    subject.missingContactId = QStringLiteral("NOPE");
    subject.knownField = QStringLiteral("Contact1.Phone1");
    subject.knownValue = QStringLiteral("555-0100");
    subject.writableField = QStringLiteral("Contact1.City");
    subject.writeValue = QStringLiteral("Galway");
    subject.searchField = 1;
    subject.searchText = QStringLiteral("o'hara");
    subject.knownEmail = QStringLiteral("ann@example.com");
}

} // namespace kvtest
