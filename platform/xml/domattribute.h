#pragma once

// Attributes of stored layout documents read without regard to the case of
// their names: layouts saved by hand or by older programs spell the same
// attribute "Height", "HEIGHT" or "height", and every reader of such a layout
// (the client's windows and the designers that edit them) must agree on
// which value it means.

#include <QDomAttr>
#include <QDomElement>
#include <QString>

namespace kv::xml {

// The attribute of `e` whose name equals `name` without regard to case (the
// first such in the element's attribute map); a null attribute when none.
QDomAttr attributeNode(const QDomElement &e, const QString &name);
// Its value; empty when there is none.
QString attributeValue(const QDomElement &e, const QString &name);
// Sets `name` to `value` as written, after taking off every other spelling of
// that name, so that the element holds the attribute once.
void setAttributeValue(QDomElement e, const QString &name, const QString &value);

} // namespace kv::xml
