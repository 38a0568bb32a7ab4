#pragma once

#include "orvunknown.h"

#include <core/result.h>

#include <QString>
#include <QUuid>

#include <functional>

namespace kv::registry {
class Registry;
}

namespace kv::cmlinks {

// Where link modules are found. Each installed link writes one value under
// the product's `Modules` key: its link name holding its class id in braces.
// The class id itself is registered under "\SOFTWARE\Classes\CLSID\{id}":
// value "InprocServer32" names the shared library of an in-process module,
// value "LocalServer32" the program of an out-of-process link server.
QString classKey(const QUuid &classId);
inline QString inprocServerValue() { return QStringLiteral("InprocServer32"); }
inline QString localServerValue() { return QStringLiteral("LocalServer32"); }

// Writes both registrations of an in-process module (as its installer does).
Result<void> registerInprocLinkModule(registry::Registry &registry, const QString &linkName, const QUuid &classId,
                                      const QString &libraryPath);
// Writes both registrations of an out-of-process link server.
Result<void> registerLocalLinkServer(registry::Registry &registry, const QString &linkName, const QUuid &classId,
                                     const QString &programPath);

// Creates link objects from class ids as the registry names them. An
// in-process module is loaded once and stays loaded for the process's life.
// Out-of-process servers are reached through a connector that the program
// installs (the host for them comes with those servers); without one,
// creating such an object fails with a message naming the program.
class LinkObjectFactory {
public:
    using OutOfProcessConnector = std::function<Result<LinkRef>(const QUuid &classId, const QString &program)>;

    explicit LinkObjectFactory(const registry::Registry &registry);
    virtual ~LinkObjectFactory() = default;

    virtual Result<LinkRef> createObject(const QUuid &classId);
    void setOutOfProcessConnector(OutOfProcessConnector connector) { m_connector = std::move(connector); }

    // Loads the module file and asks it for `classId` (no registry involved).
    static Result<LinkRef> createFromLibrary(const QString &libraryPath, const QUuid &classId);

private:
    const registry::Registry &m_registry;
    OutOfProcessConnector m_connector;
};

} // namespace kv::cmlinks
