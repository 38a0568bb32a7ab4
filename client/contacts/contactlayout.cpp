/*
 * Reads the layout XML into pages of labels and field controls. The walk goes two levels below the
 * root: each child of the root becomes a page whatever its tag, and that page's children become
 * its items. Small helpers read the attributes and supply defaults, so a bad number does not cost
 * the user the page.
 */
#include "contactlayout.h"

#include <xml/domattribute.h>

#include <QDomDocument>
#include <QDomElement>

#include <optional>

namespace kv::client {

namespace {

// Attribute names are matched without regard to case ("Height" and "height").
QString attribute(const QDomElement &e, const QString &name) { return xml::attributeValue(e, name); }

// Text that is not a whole number, such as "12.5" or an empty one, gives the fallback. Negative
// numbers pass through unchanged.
int number(const QDomElement &e, const QString &name, int fallback)
{
    bool ok = false;
    const int v = attribute(e, name).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

QRect geometry(const QDomElement &e)
{
    return QRect(number(e, QStringLiteral("left"), 0), number(e, QStringLiteral("top"), 0), number(e, QStringLiteral("width"), 100),
                 number(e, QStringLiteral("height"), 21));
}

// Three field types share the one-line box. No value means an unknown type, on which the caller
// drops the element.
std::optional<ContactControlKind> kindOf(const QString &fieldType)
{
    const QString t = fieldType.trimmed().toLower();
    if (t == QLatin1String("picklist"))
        return ContactControlKind::PickList;
    if (t == QLatin1String("date"))
        return ContactControlKind::Date;
    if (t == QLatin1String("memo"))
        return ContactControlKind::Memo;
    if (t == QLatin1String("character") || t == QLatin1String("number") || t == QLatin1String("decimal"))
        return ContactControlKind::Line;
    if (t == QLatin1String("yesno"))
        return ContactControlKind::YesNo;
    return std::nullopt;
}

} // namespace

QList<ContactLayoutPage> parseContactLayout(const QString &text)
{
    // Tested before parsing, because the parser would reject an empty text and the result would be
    // no pages at all.
    if (text.trimmed().isEmpty())
        return {ContactLayoutPage{QStringLiteral("Contact Fields"), {}}};
    QDomDocument doc;
    // Trimmed because an XML declaration is valid only at the very start of the text.
    if (!doc.setContent(text.trimmed()))
        return {};
    QList<ContactLayoutPage> pages;
    for (QDomElement page = doc.documentElement().firstChildElement(); !page.isNull(); page = page.nextSiblingElement()) {
        ContactLayoutPage p;
        p.caption = attribute(page, QStringLiteral("caption"));
        for (QDomElement e = page.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName().toLower();
            ContactLayoutItem item;
            if (tag == QLatin1String("label")) {
                item.kind = ContactControlKind::Label;
                item.caption = attribute(e, QStringLiteral("caption"));
                item.geometry = geometry(e);
            } else if (tag == QLatin1String("edit")) {
                const auto kind = kindOf(attribute(e, QStringLiteral("fieldtype")));
                item.fieldName = attribute(e, QStringLiteral("fieldname")).trimmed();
                if (!kind || item.fieldName.isEmpty())
                    continue;
                item.kind = *kind;
                item.fieldSize = number(e, QStringLiteral("fieldsize"), 0);
                item.geometry = geometry(e);
                // setSize keeps the top left corner, so the position still comes from the layout.
                if (item.kind == ContactControlKind::YesNo)
                    item.geometry.setSize(QSize(18, 17));
            } else {
                continue;
            }
            p.items << item;
        }
        // A page is kept even when all its elements were skipped.
        pages << p;
    }
    return pages;
}

} // namespace kv::client
