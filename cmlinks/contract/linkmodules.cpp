/*
 * Ties link names to class ids and class ids to a library or program in the registry, and turns a
 * class id back into a live object. Registration writes the class entry and then the name.
 * createObject reads the class entry and either loads the library itself or hands the program path
 * to the connector. Failures travel back as Result errors carrying a text that can be shown.
 */
#include "linkmodules.h"

#include "linkplugin.h"

#include <registry/registry.h>

#include <QFileInfo>
#include <QLibrary>

namespace kv::cmlinks {

// QUuid prints its digits in lower case. They are raised to upper case here and in the Modules
// value, so both places spell the id the same way.
QString classKey(const QUuid &classId)
{
    return QStringLiteral("\\SOFTWARE\\Classes\\CLSID\\") + classId.toString(QUuid::WithBraces).toUpper();
}

namespace {

Result<void> registerModule(registry::Registry &registry, const QString &linkName, const QUuid &classId,
                            const QString &valueName, const QString &path)
{
    if (linkName.isEmpty() || classId.isNull())
        return makeError(QStringLiteral("A link module needs a name and a class id."));
    // The class entry goes first: if writing it fails, the name is not written either, so no new
    // name points at a class without a server path.
    auto written = registry.writeString(classKey(classId), valueName, path);
    if (!written)
        return written;
    return registry.writeString(registry::modulesKey(), linkName, classId.toString(QUuid::WithBraces).toUpper());
}

} // namespace

Result<void> registerInprocLinkModule(registry::Registry &registry, const QString &linkName, const QUuid &classId,
                                      const QString &libraryPath)
{
    return registerModule(registry, linkName, classId, inprocServerValue(), libraryPath);
}

Result<void> registerLocalLinkServer(registry::Registry &registry, const QString &linkName, const QUuid &classId,
                                     const QString &programPath)
{
    return registerModule(registry, linkName, classId, localServerValue(), programPath);
}

LinkObjectFactory::LinkObjectFactory(const registry::Registry &registry) : m_registry(registry) {}

Result<LinkRef> LinkObjectFactory::createObject(const QUuid &classId)
{
    const QString key = classKey(classId);
    // A library entry wins over a program entry. A missing value counts as empty, so a class with
    // neither ends in the "Class not registered" error.
    const QString library = m_registry.readString(key, inprocServerValue()).value_or(QString());
    if (!library.isEmpty())
        return createFromLibrary(library, classId);
    const QString program = m_registry.readString(key, localServerValue()).value_or(QString());
    if (!program.isEmpty()) {
        if (!m_connector)
            return makeError(QStringLiteral("The link server %1 runs in a program of its own, and this program has "
                                            "no host for such servers.")
                                 .arg(program));
        return m_connector(classId, program);
    }
    return makeError(QStringLiteral("Class not registered: %1").arg(classId.toString(QUuid::WithBraces).toUpper()));
}

Result<LinkRef> LinkObjectFactory::createFromLibrary(const QString &libraryPath, const QUuid &classId)
{
    // QLibrary would look for a bare name in the system's library folders, so a path that is not
    // absolute is refused before anything is loaded.
    if (!QFileInfo(libraryPath).isAbsolute())
        return makeError(QStringLiteral("The link module path \"%1\" is not an absolute path.").arg(libraryPath));
    // Modules stay loaded: objects and their destructors live in them.
    QLibrary library(libraryPath);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return makeError(QStringLiteral("Unable to load the link module %1: %2").arg(libraryPath, library.errorString()));
    auto version = reinterpret_cast<KvLinkContractVersionFn>(library.resolve("KvLinkContractVersion"));
    auto create = reinterpret_cast<KvCreateLinkObjectFn>(library.resolve("KvCreateLinkObject"));
    if (!version || !create)
        return makeError(QStringLiteral("%1 is not a link module.").arg(libraryPath));
    // The version is compared before create is called, because the returned object is used through
    // interfaces whose layout both sides must share.
    if (version() != KV_LINK_CONTRACT_VERSION)
        return makeError(QStringLiteral("The link module %1 was built for contract version %2; this program "
                                        "needs version %3.")
                             .arg(libraryPath)
                             .arg(version())
                             .arg(KV_LINK_CONTRACT_VERSION));
    const QByteArray id = classId.toString(QUuid::WithBraces).toLatin1();
    IOrvUnknown *object = create(id.constData());
    // KV_LINK_MODULE answers null for an unknown class and also for a constructor that threw, so
    // this message covers both cases.
    if (!object)
        return makeError(QStringLiteral("The link module %1 has no class %2.").arg(libraryPath, QString::fromLatin1(id)));
    return LinkRef(object);
}

} // namespace kv::cmlinks
