/*
 * Builds a sorted list of displayable contact columns from the live table and the captions in an
 * INI file, and stores the grid layout in that same file. build() is the only step that needs the
 * database; the layout methods reopen the INI file on each call. In memory a layout refers to
 * columns by their index in the sorted list, but in the file by name, so it still fits after
 * columns were added or removed.
 */
#include "contactcatalogue.h"

#include <standalone/tablecolumns.h>

#include <db/recordset.h>
#include <schema/catalog.h>
#include <ini/inifile.h>

#include <algorithm>

namespace kv::client {

namespace {

const QString kPrompts = QStringLiteral("Contact_Field_Prompts");
const QString kSort = QStringLiteral("Contact_Field_Sort");
const QString kGrid = QStringLiteral("Contacts_Grid_columns");
const QString kFilter = QStringLiteral("Contacts_Grid_filter");

// Counters, binary large objects, memos and pictures are never listed.
bool listable(int type) { return type < 14 || type > 17; }

// Memos report the text type without a length; the schema tells them apart.
bool isMemo(const QString &name)
{
    const schema::Table *table = schema::findTable(u"CONTACTS");
    const schema::Column *column = table ? table->column(name) : nullptr;
    // A column the schema does not know counts as no memo and stays listed.
    return column && column->type == schema::ColumnType::Memo;
}

} // namespace

bool ContactColumn::isDate() const
{
    return type == contactfieldtype::Date || type == contactfieldtype::Time || type == contactfieldtype::DateTime;
}

QString ContactColumn::line() const
{
    return name + QLatin1Char('=') + QString::number(width) + QLatin1Char('|') + prompt + QLatin1Char('|') + sort
           + QLatin1Char('|') + QString::number(type);
}

Result<ContactCatalogue> ContactCatalogue::build(db::Connection &connection, const QString &iniPath, int letterWidth)
{
    cmlinks::TableColumns live(connection);
    auto columns = live.columns(QStringLiteral("Contacts"));
    if (!columns)
        return columns.failure();
    ContactCatalogue catalogue;
    catalogue.m_iniPath = iniPath;
    const ini::IniDocument doc = ini::loadIniDocument(iniPath);
    QStringList missing;
    for (const cmlinks::TableColumn &c : *columns) {
        const QString name = db::canonicalName(c.name);
        // Type code 0 is dropped here as well, besides the codes 14 to 17 that listable() rejects.
        if (!listable(c.fieldType) || c.fieldType == 0 || isMemo(name))
            continue;
        ContactColumn column;
        column.name = name;
        column.type = c.fieldType;
        column.size = c.size;
        // With letters 7 pixels wide, a text of 30 characters gets 210 pixels; a column without a
        // length counts as 12 characters and gets 84.
        column.width = (c.size > 0 ? c.size : 12) * letterWidth;
        const QString prompt = doc.value(kPrompts, name).value_or(QString()).trimmed();
        column.prompt = prompt.isEmpty() ? name : prompt;
        // A caption made of blanks only counts as missing too, because it was trimmed before the
        // test.
        if (prompt.isEmpty())
            missing << name;
        column.sort = doc.value(kSort, name).value_or(QString());
        catalogue.m_columns << column;
    }
    // The order has to be final before the catalogue is handed out, since
    // ShownContactColumn::column is an index into it.
    std::sort(catalogue.m_columns.begin(), catalogue.m_columns.end(), [](const ContactColumn &a, const ContactColumn &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    if (!missing.isEmpty() && !iniPath.isEmpty()) {
        // The defaults go back into the file, where the administrator edits them.
        ini::IniFile file(iniPath);
        // The captions are tested again on the document handed in, so one that was filled in since
        // the first read is not overwritten. The result tells whether anything was set.
        auto written = file.change([&missing](ini::IniDocument &d) {
            bool changed = false;
            for (const QString &name : std::as_const(missing)) {
                if (d.value(kPrompts, name).value_or(QString()).trimmed().isEmpty()) {
                    d.setValue(kPrompts, name, name);
                    changed = true;
                }
            }
            return changed;
        });
        Q_UNUSED(written) // a read-only server folder still shows the page
    }
    return catalogue;
}

int ContactCatalogue::indexOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList ContactCatalogue::lines() const
{
    QStringList out;
    for (const ContactColumn &c : m_columns)
        out << c.line();
    return out;
}

QList<ShownContactColumn> ContactCatalogue::loadLayout() const
{
    QList<ShownContactColumn> shown;
    const ini::IniDocument doc = ini::loadIniDocument(m_iniPath);
    // A missing or unreadable count converts to 0 and gives an empty layout.
    const int count = doc.value(kGrid, QStringLiteral("ColumnCount")).value_or(QString()).toInt();
    for (int n = 0; n < count; ++n) {
        // "COMPANY|210|3" shows that column 210 pixels wide at position 3. If the entry is just
        // "COMPANY", the width comes from the catalogue and the position is the entry's own number
        // n.
        const QStringList pieces = doc.value(kGrid, QStringLiteral("Column%1").arg(n)).value_or(QString()).split(QLatin1Char('|'));
        const int index = indexOf(pieces.value(0).trimmed());
        if (index < 0)
            continue;
        ShownContactColumn s;
        s.column = index;
        bool ok = false;
        const int width = pieces.value(1).toInt(&ok);
        // A width that is unreadable, zero or negative falls back to the catalogue's width, and to
        // 75 if that is not positive either.
        s.width = ok && width > 0 ? width : (m_columns.at(index).width > 0 ? m_columns.at(index).width : 75);
        const int position = pieces.value(2).toInt(&ok);
        s.position = ok ? position : n;
        shown << s;
    }
    return shown;
}

QString ContactCatalogue::loadFilterField() const
{
    return ini::loadIniDocument(m_iniPath).value(kFilter, QStringLiteral("Field")).value_or(QString());
}

Result<void> ContactCatalogue::saveLayout(const QList<ShownContactColumn> &shown, const QString &filterField) const
{
    ini::IniFile file(m_iniPath);
    return file.change([&](ini::IniDocument &d) {
        // Erasing the section first removes the higher numbered entries of a longer earlier
        // layout.
        d.eraseSection(kGrid);
        d.setValue(kGrid, QStringLiteral("ColumnCount"), QString::number(shown.size()));
        for (int n = 0; n < shown.size(); ++n) {
            const ShownContactColumn &s = shown.at(n);
            // Each s.column must be a valid index of this catalogue; at() does no fallback for -1.
            d.setValue(kGrid, QStringLiteral("Column%1").arg(n),
                       m_columns.at(s.column).name + QLatin1Char('|') + QString::number(s.width) + QLatin1Char('|')
                           + QString::number(s.position));
        }
        d.setValue(kFilter, QStringLiteral("Field"), filterField);
        return true;
    });
}

} // namespace kv::client
