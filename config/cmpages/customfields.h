#pragma once

// Custom fields of the built-in contact manager: each is a real column of
// table Contacts plus its CONFLDS row (prompt, type, size) and, for
// character fields, a pick list (a LISTS row). ContactCustomFields makes the
// schema changes, each in one transaction; the two pages list the fields and
// edit one.

#include <settingspages/settingsform.h>

#include <core/result.h>

namespace kv::db {
class Connection;
}

namespace kv::config {

struct CustomField {
    qint64 id = 0;
    QString prompt;
    QString name;
    QString type; // the type box's text: "Character", "Date", "Number", "Decimal", "YesNo", "Memo"
    int size = 0;
};

class ContactCustomFields {
public:
    explicit ContactCustomFields(db::Connection &connection) : m_connection(connection) {}

    // The type box's items, in order, and what each stores in FIELD_TYPE.
    static const QStringList &typeNames();
    static QString storedType(const QString &typeName);
    // The type box's text for a stored type ("Picklist" in any case: "Character").
    static QString typeName(const QString &storedType);
    // A name a new field may take: a letter, then letters, digits or '_'; at most 12.
    static bool validName(const QString &name);

    // The custom fields (the standard contact fields are not listed).
    Result<QList<CustomField>> list();
    Result<CustomField> field(qint64 id);
    Result<bool> nameTaken(const QString &name);
    // The column, its CONFLDS row and, for a character field, its pick list.
    Result<void> add(const CustomField &field);
    // A new prompt and, for a character field, a new size (the column too).
    Result<void> change(const CustomField &field);
    // The column, its row, and its pick list with the list's items.
    Result<void> remove(const CustomField &field);

    static QString notUnique() { return QStringLiteral("The field name you entered is not unique.\r\nPlease select another field name."); }

private:
    QString columnType(const CustomField &field) const;
    bool postgres() const;
    db::Connection &m_connection;
};

// TCMCustomFieldsMenu: the list of custom fields.
class TCMCustomFieldsMenu : public ListPage {
    Q_OBJECT
public:
    explicit TCMCustomFieldsMenu(const PageContext &context);
    void reload();

protected:
    void loaded() override;
    void actionTriggered(const QString &name) override;
    void store() override;
};

// TCMCustomFieldProperties: one field's prompt, name, type and size.
class TCMCustomFieldProperties : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMCustomFieldProperties(const PageContext &context);
    bool isNew() const { return m_id < 0; }

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;

private:
    qint64 m_id = -1;
    int m_oldSize = 0;
};

} // namespace kv::config
