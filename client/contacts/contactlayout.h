#pragma once

// The custom pages of the contact dialog as the administrator laid them out
// (the XML document of settings group SACFLAYOUT, written by the contact
// form layout designer).

#include <QList>
#include <QRect>
#include <QString>

namespace kv::client {

enum class ContactControlKind { Label, PickList, Date, Memo, Line, YesNo };

struct ContactLayoutItem {
    ContactControlKind kind = ContactControlKind::Label;
    QString caption;   // labels
    QString fieldName; // field controls: the Contacts column they show and write
    int fieldSize = 0; // one-line boxes: the maximum length when above 0
    QRect geometry;    // check boxes are always 18 by 17
};

struct ContactLayoutPage {
    QString caption;
    QList<ContactLayoutItem> items;
};

// The pages of the layout text. An empty text is one page "Contact Fields"
// without fields; a text that is no XML document gives no page. Elements
// other than label and edit, and edits of an unknown field type, are skipped.
QList<ContactLayoutPage> parseContactLayout(const QString &text);

} // namespace kv::client
