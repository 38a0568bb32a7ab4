#pragma once

// The columns of table Contacts that the Contacts page can show, with the
// captions, sort names and the installation-wide column layout kept in
// "SAPROMPTS.INI" in the server folder.

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::db {
class Connection;
}

namespace kv::client {

// Field-type codes of the catalogue (the record metadata's codes).
namespace contactfieldtype {
constexpr int Text = 1;
constexpr int Boolean = 5;
constexpr int Date = 9;
constexpr int Time = 10;
constexpr int DateTime = 11;
constexpr int WideText = 24;
} // namespace contactfieldtype

struct ContactColumn {
    QString name;   // the column's canonical spelling
    int width = 75; // default width in pixels
    QString prompt; // caption
    QString sort;   // the column's value in Contact_Field_Sort (may be empty)
    int type = 0;   // field-type code
    int size = 0;   // text length (0 for other types)

    bool isDate() const;
    bool isBoolean() const { return type == contactfieldtype::Boolean; }
    bool isText() const { return type == contactfieldtype::Text || type == contactfieldtype::WideText; }
    // "NAME=width|prompt|sort|type"
    QString line() const;
};

// One shown grid column: the catalogue column, its width and display position.
struct ShownContactColumn {
    int column = -1; // catalogue index
    int width = 75;
    int position = 0;
};

// The catalogue: the columns of Contacts except the counter, binary and memo
// ones, sorted by name without regard to case. Names are the live table's
// columns, so a name that reaches SQL through it is always a real column.
class ContactCatalogue {
public:
    static constexpr auto iniName = "SAPROMPTS.INI";

    // Reads the live columns of Contacts and the captions of `iniPath`; a
    // missing caption is the column name and is written back to the file.
    // `letterWidth`: the pixel width of the letter "e" in the page's font.
    static Result<ContactCatalogue> build(db::Connection &connection, const QString &iniPath, int letterWidth);

    const QList<ContactColumn> &columns() const { return m_columns; }
    int count() const { return int(m_columns.size()); }
    const ContactColumn &at(int i) const { return m_columns.at(i); }
    // -1 when absent; without regard to case.
    int indexOf(const QString &name) const;
    // The catalogue lines, one a line (what the filter editor lists).
    QStringList lines() const;
    QString iniPath() const { return m_iniPath; }

    // The installation-wide layout of section Contacts_Grid_columns; columns
    // the catalogue lacks are left out.
    QList<ShownContactColumn> loadLayout() const;
    // The column preselected in the quick filter (Contacts_Grid_filter / Field).
    QString loadFilterField() const;
    // Writes the layout (in the order given) and the quick-filter column.
    Result<void> saveLayout(const QList<ShownContactColumn> &shown, const QString &filterField) const;

private:
    QList<ContactColumn> m_columns;
    QString m_iniPath;
};

} // namespace kv::client
