/*
 * Registers and creates the outside object that the ACT! link talks to, using two registry
 * entries: the ProgID names a class, and the class names its module file. createActProxy follows
 * the entries that registerActProxy writes, and reports a break at any step as NotConfigured with
 * the ProgID in its text.
 */
#include "actproxy.h"

#include <contract/linkmodules.h>
#include <registry/registry.h>

namespace kv::cmlinks::act {

namespace {

QString progIdKey() { return QStringLiteral("\\SOFTWARE\\Classes\\") + actProxyProgId(); }
QString classIdValue() { return QStringLiteral("CLSID"); }

} // namespace

Result<void> registerActProxy(registry::Registry &registry, const QUuid &classId, const QString &modulePath)
{
    // The module path goes in first, so a failed write here leaves the ProgID not yet pointing at
    // this class.
    if (auto written = registry.writeString(classKey(classId), inprocServerValue(), modulePath); !written)
        return written;
    return registry.writeString(progIdKey(), classIdValue(), classId.toString(QUuid::WithBraces).toUpper());
}

Result<LinkRef> createActProxy(const registry::Registry &registry)
{
    const QString classText = registry.readString(progIdKey(), classIdValue()).value_or(QString());
    const QUuid classId = QUuid::fromString(classText);
    // A missing value and malformed text both end up here as a null id.
    if (classId.isNull())
        return Error{QStringLiteral("Invalid class string: %1 is not registered.").arg(actProxyProgId()),
                     ErrorKind::NotConfigured};
    auto object = LinkObjectFactory(registry).createObject(classId);
    if (!object)
        return object.failure()
            .reworded(QStringLiteral("%1 could not be created: %2").arg(actProxyProgId(), object.error()))
            .as(ErrorKind::NotConfigured);
    if (!queryInterface<IOrvActProxy>(*object))
        return Error{QStringLiteral("%1 does not answer the proxy's calls.").arg(actProxyProgId()),
                     ErrorKind::NotConfigured};
    return object;
}

} // namespace kv::cmlinks::act
