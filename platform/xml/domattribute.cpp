/*
 * Looks attributes up by walking the element's map and comparing names without case, because
 * QDom's own lookup is case-sensitive. Writing leaves a single spelling behind.
 */
#include "domattribute.h"

#include <QDomNamedNodeMap>
#include <QStringList>

namespace kv::xml {

QDomAttr attributeNode(const QDomElement &e, const QString &name)
{
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return {};
}

QString attributeValue(const QDomElement &e, const QString &name)
{
    const QDomAttr a = attributeNode(e, name);
    return a.isNull() ? QString() : a.value();
}

// QDomElement is a handle to a shared node, so the caller's document changes although `e` is
// passed by value.
void setAttributeValue(QDomElement e, const QString &name, const QString &value)
{
    // Names are gathered first and removed afterwards, since removal during the walk would shift
    // the indexes of the map.
    QStringList others;
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString present = attributes.item(i).toAttr().name();
        if (present != name && present.compare(name, Qt::CaseInsensitive) == 0)
            others << present;
    }
    for (const QString &other : others)
        e.removeAttribute(other);
    e.setAttribute(name, value);
}

} // namespace kv::xml
