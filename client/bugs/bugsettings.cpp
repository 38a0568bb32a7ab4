/*
 * Turns the tracker's shared options into a one-element XML document and back, and keeps that
 * document in a database row. Loading runs the query, puts the found text or a built-in empty
 * element through the parser, and hands back the row with its id and counter. Saving goes the
 * other way: it writes the document from the settings, then inserts or updates depending on the id
 * that loading left in the row. The parser and the writer share one table of attribute names, and
 * attributes that neither knows travel along in the settings, so a load followed by a save does
 * not drop them.
 */
#include "bugsettings.h"

#include <db/connection.h>
#include <db/recordset.h>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kv::bugs {

namespace {
// The position of a name is the issue type it stands for, and it indexes typeShown in both the
// parser and the writer. "docbtn" at position 3 therefore switches typeShown[3]; reordering the
// names would apply stored choices to other types.
const char *const kTypeAttributes[kIssueTypeCount] = {"bugbtn", "wishbtn", "enhbtn", "docbtn", "infobtn", "otherbtn"};
const QString kKey = QStringLiteral("BUGS.SETTING");
} // namespace

const QStringList &optionSearchFields()
{
    static const QStringList fields{QStringLiteral("Category"),    QStringLiteral("Completed by"), QStringLiteral("Completed Version"),
                                    QStringLiteral("Description"), QStringLiteral("ID"),           QStringLiteral("Logged by"),
                                    QStringLiteral("Logged Version"), QStringLiteral("Owner"),     QStringLiteral("Priority"),
                                    QStringLiteral("Product"),     QStringLiteral("Product Code"), QStringLiteral("Status")};
    return fields;
}

// An attribute that is absent leaves the default of BugSettings standing, so an element without
// attributes is a valid document.
Result<BugSettings> parseBugSettings(const QString &xml)
{
    QXmlStreamReader reader(xml);
    BugSettings s;
    bool root = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // A second start element fails here as well, because root is already true by then; a
            // child element X inside the root is reported as found X.
            if (root || reader.name() != QLatin1String("BUG-SETTINGS"))
                return makeError(ErrorKind::InvalidInput,
                                 QStringLiteral("The known issue settings are not a BUG-SETTINGS element (found <%1>).")
                                     .arg(reader.name().toString()));
            root = true;
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                const QString name = a.name().toString();
                const QString value = a.value().toString();
                bool known = true;
                // The switches are on for exactly "1"; other text, "true" included, reads as off.
                if (name == QLatin1String("quickfilter"))
                    s.quickFilter = value == QLatin1String("1");
                else if (name == QLatin1String("filterinquiry"))
                    s.filterInquiry = value == QLatin1String("1");
                else if (name == QLatin1String("inquirydescription"))
                    s.inquiryDescription = value == QLatin1String("1");
                else if (name == QLatin1String("filterdefaultfield"))
                    s.filterDefaultField = value;
                else {
                    known = false;
                    for (int i = 0; i < kIssueTypeCount; ++i)
                        if (name == QLatin1String(kTypeAttributes[i])) {
                            // The test is the reverse of the one for the switches: a type is
                            // hidden by "0" alone, and any other value shows it.
                            s.typeShown[i] = value != QLatin1String("0");
                            known = true;
                        }
                }
                // Kept as a name and value pair so that bugSettingsXml() can write it out again.
                if (!known)
                    s.otherAttributes << std::pair{name, value};
            }
        }
    }
    // A syntax error ends the loop too, so it has to be looked for afterwards. Testing it before
    // root means that broken text is reported with the reader's own message and line.
    if (reader.hasError())
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The known issue settings cannot be read: %1 (line %2).").arg(reader.errorString()).arg(reader.lineNumber()));
    if (!root)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The known issue settings hold no BUG-SETTINGS element."));
    return s;
}

QString bugSettingsXml(const BugSettings &s)
{
    QString out;
    QXmlStreamWriter w(&out);
    // The element stays open for attributes until the writer is told to write something else, so
    // the attribute calls below must follow directly.
    w.writeEmptyElement(QStringLiteral("BUG-SETTINGS"));
    for (const auto &[name, value] : s.otherAttributes)
        w.writeAttribute(name, value);
    if (s.quickFilter)
        w.writeAttribute(QStringLiteral("quickfilter"), QStringLiteral("1"));
    if (s.filterInquiry)
        w.writeAttribute(QStringLiteral("filterinquiry"), QStringLiteral("1"));
    if (s.inquiryDescription)
        w.writeAttribute(QStringLiteral("inquirydescription"), QStringLiteral("1"));
    if (!s.filterDefaultField.isEmpty())
        w.writeAttribute(QStringLiteral("filterdefaultfield"), s.filterDefaultField);
    // Only hidden types are written, since the parser takes an absent one as shown. With type 1
    // alone hidden, the one type attribute is wishbtn with the value 0.
    for (int i = 0; i < kIssueTypeCount; ++i)
        if (!s.typeShown[i])
            w.writeAttribute(QLatin1String(kTypeAttributes[i]), QStringLiteral("0"));
    w.writeEndDocument();
    // writeEndDocument() closes the element and ends the text with a line break, which is cut off
    // here.
    return out.trimmed();
}

Result<BugSettingsRow> loadBugSettings(db::Connection &connection)
{
    // Should several rows carry the key, the ordering makes the one with the lowest id the row
    // that is read and later updated.
    auto rows = connection.query(
        QStringLiteral("SELECT GlobalSettings_ID, Data, Flags FROM GlobalSettings WHERE DataKey = :key ORDER BY GlobalSettings_ID"),
        {{QStringLiteral(":key"), kKey}});
    if (!rows)
        return rows.failure();
    BugSettingsRow row;
    // Stands in only when there is no row. A row whose Data is empty replaces it with empty text,
    // and the load then fails instead of giving defaults.
    QString xml = QStringLiteral("<BUG-SETTINGS/>");
    if (!(*rows)->eof()) {
        row.id = (*rows)->value(0).toLongLong();
        xml = (*rows)->value(1).toString();
        row.flags = (*rows)->value(2).toInt();
    }
    auto settings = parseBugSettings(xml);
    if (!settings)
        return settings.failure();
    row.settings = *settings;
    return row;
}

Result<void> saveBugSettings(db::Connection &connection, BugSettingsRow &row)
{
    const QString xml = bugSettingsXml(row.settings);
    // The raised counter stays in a local until the database call has succeeded, so after a
    // failure the row still holds its old number. A row never stored starts at 1 and is therefore
    // inserted with 2.
    const int flags = row.flags + 1;
    if (row.id == 0) {
        auto id = connection.insert(QStringLiteral("GlobalSettings"), QStringLiteral("GlobalSettings_ID"),
                                    {{QStringLiteral("DataKey"), kKey}, {QStringLiteral("Data"), xml}, {QStringLiteral("Flags"), flags}});
        if (!id)
            return id.failure();
        // With the new id in the caller's row, the next save of the same row updates it instead of
        // inserting another.
        row.id = *id;
    } else {
        auto done = connection.execute(QStringLiteral("UPDATE GlobalSettings SET Data = :data, Flags = :flags WHERE GlobalSettings_ID = :id"),
                                       {{QStringLiteral(":data"), xml}, {QStringLiteral(":flags"), flags}, {QStringLiteral(":id"), row.id}});
        if (!done)
            return done.failure();
    }
    row.flags = flags;
    return {};
}

} // namespace kv::bugs
