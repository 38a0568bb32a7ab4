/*
 * Builds two printable reports: the details of one contact and the contact list. Both turn records
 * into rows of text, describe the bands in a design and give the two to prepare(), which runs the
 * report engine over the rows in memory. For the single contact, contactReportSections first
 * gathers captioned sections, which contactReport then flattens to one row per field. If the
 * contact or the list cannot be read, the failure is returned before any design is built.
 */
#include "contactprint.h"

#include "contacttext.h"

#include <report/reportengine.h>

#include <db/connection.h>
#include <db/recordset.h>

#include <QHash>

namespace kv::client {

using report::Band;
using report::BandKind;
using report::ReportObject;

namespace {

ReportObject text(double left, double top, double width, double height, const QString &content, bool bold = false, double size = 9)
{
    return report::textObject(left, top, width, height, content, bold, size);
}

using report::literalText;

QString field(const char *name) { return report::fieldPlaceholder(QLatin1String(name)); }

// Accepts 1, -1, True, Yes and Y with outer blanks ignored and the words in either case. Anything
// else counts as no, including an empty setting.
bool yes(const QString &value)
{
    const QString v = value.trimmed();
    return v == QLatin1String("1") || v == QLatin1String("-1") || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
           || v.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 || v.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

// A column that the record set lacks reads as empty text, just like a blank value. Code that must
// tell the two apart has to ask indexOf itself, as the contract type below does.
QString rowText(const db::RecordSet &rs, const QString &column)
{
    const int i = rs.indexOf(column);
    return i < 0 ? QString() : contactCellText(rs.value(i), rs.value(i).typeId() == QMetaType::Bool ? 5 : 0).trimmed();
}

// The column named by the second "."-piece of a mapping ("CONTACTS.ConActive").
QString mappedValue(const db::RecordSet &rs, const QString &mapping)
{
    // The table name before the dot is not checked: the value comes from the row passed in. A
    // mapping without a dot gives empty text.
    const QStringList pieces = mapping.split(QLatin1Char('.'));
    if (pieces.size() < 2)
        return {};
    return rowText(rs, pieces.at(1).trimmed());
}

// "Page n" at the right of the page footer, which starts at `left`.
Band pageFooter(double left)
{
    Band footer = report::band(BandKind::PageFooter, QStringLiteral("Footer"), QString(), 8);
    ReportObject pageNo = text(left, 2, 100, 5, QStringLiteral("Page [Page#]"));
    pageNo.align = Qt::AlignRight | Qt::AlignTop;
    footer.objects << pageNo;
    return footer;
}

// Lays the design out over the rows of its user dataset.
Result<report::PageModel> prepare(const report::ReportDesign &design, const QString &title, const QString &dataset,
                                  QList<QHash<QString, QVariant>> rows, const FormatSettings &fs, const QDateTime &now)
{
    report::ReportEngine engine;
    engine.setDesign(design);
    engine.setFormatSettings(fs);
    engine.setNow(now);
    engine.setTitle(title);
    // The rows are moved into a shared constant list, which hands them over without copying a
    // possibly long list.
    engine.setUserDataset(dataset, report::memoryDataset(std::make_shared<const QList<QHash<QString, QVariant>>>(std::move(rows))));
    return engine.prepare();
}

} // namespace

// Cuts to seven characters and makes them upper case, so "Anderson" becomes "ANDERSO"; shorter
// values stay whole.
QString contactListKey(const QString &value) { return value.left(7).toUpper(); }

// The order of the sections is the print order: Contact, Contract Tracking when switched on, the
// custom pages, Notes. Contact must stay first, with the contact name and company as its first two
// fields, since contactReport builds its title from them by position.
Result<QList<ContactReportSection>> contactReportSections(db::Connection &connection, qint64 contactId,
                                                          const ContactReportSettings &settings, const QDateTime &now,
                                                          const FormatSettings &fs)
{
    Q_UNUSED(fs)
    auto rows = connection.query(QStringLiteral("SELECT * FROM CONTACTS WHERE CONTACTS_ID = :id"), {{QStringLiteral(":id"), contactId}});
    if (!rows)
        return rows.failure();
    const db::RecordSet &rs = **rows;
    if (rs.eof())
        return makeError(ErrorKind::NotFound, QStringLiteral("Unable to locate the contact\r\nThis contact may have been deleted by another user"));
    auto v = [&rs](const char *column) { return rowText(rs, QLatin1String(column)); };
    QList<ContactReportSection> sections;
    // City "Austin", state "TX" and zip "78701" give "Austin, TX 78701". The inner trim removes
    // the spare blank when either state or zip is missing, and with both missing the city stands
    // alone.
    QString cityLine = v("CITY");
    if (!v("STATE").isEmpty() || !v("ZIP").isEmpty())
        cityLine += QStringLiteral(", ") + (v("STATE") + QLatin1Char(' ') + v("ZIP")).trimmed();
    QStringList address;
    // Blank parts are left out, so the joined address has no empty lines.
    for (const QString &line : {v("ADDR1"), v("ADDR2"), cityLine})
        if (!line.trimmed().isEmpty() && line.trimmed() != QLatin1String(","))
            address << line;
    sections << ContactReportSection{QStringLiteral("Contact"),
                                     {{QStringLiteral("Contact"), v("CONTACT")},
                                      {QStringLiteral("Company"), v("COMPANY")},
                                      {QStringLiteral("Title"), v("TITLE")},
                                      {QStringLiteral("Phone"), v("PHONE")},
                                      {QStringLiteral("Address"), address.join(QLatin1Char('\n'))},
                                      {QStringLiteral("Country"), v("COUNTRY")},
                                      {QStringLiteral("E-mail"), v("EMAIL")},
                                      {QStringLiteral("Created By"), v("STARTUSER")},
                                      {QStringLiteral("Created On"), v("STARTDATE")},
                                      {QStringLiteral("Last Edited By"), v("LASTUSER")},
                                      {QStringLiteral("Last Edited On"), v("LASTDATE")}}};

    // Without a settings callback each setting reads as empty, which also switches the contract
    // section off.
    auto setting = [&settings](const char *group, const char *name) {
        return settings.setting ? settings.setting(QLatin1String(group), QLatin1String(name)) : QString();
    };
    if (yes(setting("TIMEFILE", "TimeTracking")) && yes(setting("CONTRACKING", "UseContractTracking"))) {
        // Takes two steps: the setting names a column, and the contact's row supplies that
        // column's value.
        auto mapped = [&](const char *name) { return mappedValue(rs, setting("CONTRACKING", name)); };
        const QString active = mapped("MAP_CT_Active");
        ContactReportSection contract{QStringLiteral("Contract Tracking"), {{QStringLiteral("Contract Active"), active}}};
        // For any value other than exactly "Y" the section keeps just its Contract Active line.
        if (active == QLatin1String("Y")) {
            QString type = setting("CONTRACKING", "ContractType");
            // "D" means that the type is decided per contact by the mapped column. The default
            // setting steps in only when the mapping names no existing column; a column that
            // exists but is blank does not fall back to it.
            if (type == QLatin1String("D")) {
                const QString mapping = setting("CONTRACKING", "MAP_CT_Type");
                const QStringList pieces = mapping.split(QLatin1Char('.'));
                type = pieces.size() >= 2 && rs.indexOf(pieces.at(1).trimmed()) >= 0 ? mapped("MAP_CT_Type")
                                                                                       : setting("CONTRACKING", "Contract_Type_Default");
            }
            const QString typeText = type == QLatin1String("F")   ? QStringLiteral("Fixed")
                                     : type == QLatin1String("I") ? QStringLiteral("Incident")
                                     : type == QLatin1String("M") ? QStringLiteral("Minutes")
                                                                  : QStringLiteral("Unknown Contract Type ") + type;
            // Fixed contracts have no counts to show. For the other types, blank or non-numeric
            // text prints as 0.
            auto count = [&](const char *name) {
                return type == QLatin1String("F") ? QStringLiteral("N/A") : QString::number(mapped(name).toInt());
            };
            contract.fields << std::pair{QStringLiteral("Contract Begins"), mapped("MAP_CT_StartDate")}
                            << std::pair{QStringLiteral("Contract Ends"), mapped("MAP_CT_EndDate")}
                            << std::pair{QStringLiteral("Contract Last Used"), mapped("MAP_CT_ModDate")}
                            << std::pair{QStringLiteral("Contract Type"), typeText}
                            << std::pair{QStringLiteral("Purchased"), count("MAP_CT_Purchased")}
                            << std::pair{QStringLiteral("Used"), count("MAP_CT_Used")}
                            << std::pair{QStringLiteral("Balance"), count("MAP_CT_Balance")};
            // The end date is fetched again as a date value, because mapped() gives display text,
            // which is unsuitable for comparing with the current time. A missing column or an
            // empty date gives an invalid value and so no expiry line.
            const QStringList endPieces = setting("CONTRACKING", "MAP_CT_EndDate").split(QLatin1Char('.'));
            const int endIndex = endPieces.size() >= 2 ? rs.indexOf(endPieces.at(1).trimmed()) : -1;
            const QDateTime ends = endIndex >= 0 ? rs.value(endIndex).toDateTime() : QDateTime();
            if (ends.isValid() && ends < now)
                contract.fields << std::pair{QString(), QStringLiteral("Contract Expired!")};
        }
        sections << contract;
    }

    // The custom-field pages: the prompts of table Conflds, eight fields a page at most.
    QHash<QString, QString> prompts;
    // The names are stored trimmed and in lower case, so the layout may spell them in any case. If
    // this query fails the report is still made, but without custom fields, since each of them
    // needs a prompt.
    if (auto conflds = connection.query(QStringLiteral("SELECT Field_name, Prompt FROM Conflds"))) {
        db::RecordSet &c = **conflds;
        for (c.first(); !c.eof(); c.next())
            prompts.insert(c.value(0).toString().trimmed().toLower(), c.value(1).toString());
    }
    // The layout is read line by line: a line without a leading tab opens a page, and lines with
    // one are fields of the page opened last. The pointer refers to an element of sections, so it
    // is set again after each append, which may move the elements.
    ContactReportSection *page = nullptr;
    bool skipping = false;
    for (const QString &line : settings.customLayout) {
        if (line.trimmed().isEmpty())
            continue;
        if (!line.startsWith(QLatin1Char('\t'))) {
            // A page headed "Contract" is left out together with its fields, up to the next
            // heading.
            skipping = line.trimmed().compare(QLatin1String("Contract"), Qt::CaseInsensitive) == 0;
            page = nullptr;
            if (!skipping) {
                sections << ContactReportSection{line.trimmed(), {}};
                page = &sections.last();
            }
            continue;
        }
        // Fields beyond the eighth are dropped, not carried over to another page, as are fields
        // that come before the first heading.
        if (skipping || !page || page->fields.size() >= 8)
            continue;
        const QString name = line.trimmed();
        const auto prompt = prompts.constFind(name.toLower());
        // A field without a prompt is passed over and does not count towards the eight.
        if (prompt == prompts.cend())
            continue;
        page->fields << std::pair{prompt.value(), rowText(rs, name)};
    }
    sections << ContactReportSection{QStringLiteral("Notes"), {{QString(), rowText(rs, QStringLiteral("NOTES"))}}};
    return sections;
}

Result<report::PageModel> contactReport(db::Connection &connection, qint64 contactId, const ContactReportSettings &settings,
                                        const FormatSettings &fs, const QDateTime &now)
{
    auto sections = contactReportSections(connection, contactId, settings, now, fs);
    if (!sections)
        return sections.failure();
    const ContactReportSection &contact = sections->first();
    QList<QHash<QString, QVariant>> rows;
    // Only fields become rows, so a section without fields does not appear in the print, not even
    // by its heading.
    for (const ContactReportSection &s : *sections)
        for (const auto &[caption, value] : s.fields)
            rows << QHash<QString, QVariant>{{QStringLiteral("section"), s.caption},
                                             {QStringLiteral("caption"), caption},
                                             {QStringLiteral("value"), value}};

    report::ReportDesign design;
    design.name = QStringLiteral("Contact Report");
    const report::Dataset ds = report::userDataset(QStringLiteral("ContactFields"));
    design.datasets << ds;
    Band title = report::band(BandKind::Title, QStringLiteral("Title"), QString(), 24);
    title.objects << text(0, 0, 190, 9, QStringLiteral("Contact Report"), true, 16);
    title.objects << text(0, 10, 190, 5, QStringLiteral("Printed [Date] [Time]"));
    // Contact data goes through literalText, whereas the line above leaves [Date] and [Time] for
    // the engine to fill in.
    title.objects << text(0, 16, 190, 6, literalText(contact.fields.at(0).second + QStringLiteral(" - ") + contact.fields.at(1).second), true, 11);
    design.bands << title;
    Band group = report::band(BandKind::GroupHeader, QStringLiteral("Section"), QString(), 9);
    // A new heading is due whenever the section value changes. This relies on the rows of a
    // section standing together, as the loop above leaves them.
    group.condition = QStringLiteral("Section");
    group.objects << text(0, 2, 190, 6, field("Section"), true, 11);
    design.bands << group;
    Band row = report::band(BandKind::Master, QStringLiteral("Field"), ds.name, 5);
    // Notes and addresses can take many lines, so the value box may grow and the row may break
    // across pages.
    row.split = true;
    row.objects << text(0, 0, 45, 5, field("Caption"), true);
    ReportObject value = text(47, 0, 143, 5, field("Value"));
    value.stretch = true;
    row.objects << value;
    design.bands << row;
    // The footer box is 100 wide, so starting at 90 it ends at 190, level with the title and value
    // boxes.
    design.bands << pageFooter(90);
    return prepare(design, QStringLiteral("Contact Report"), ds.name, std::move(rows), fs, now);
}

Result<report::PageModel> contactListReport(const ContactsPage &page, const FormatSettings &fs, const QDateTime &now)
{
    auto records = page.listRecords();
    if (!records)
        return records.failure();
    db::RecordSet &rs = **records;
    const QString sortPrompt = page.sortPrompt();
    // The sort column's index is checked at both ends, because at() needs a valid one.
    const QString sortColumn =
        page.sortColumn() >= 0 && page.sortColumn() < page.catalogue().count() ? page.catalogue().at(page.sortColumn()).name : QString();
    QList<QHash<QString, QVariant>> rows;
    for (rs.first(); !rs.eof(); rs.next()) {
        auto v = [&rs](const char *column) { return rowText(rs, QLatin1String(column)); };
        QHash<QString, QVariant> r;
        r.insert(QStringLiteral("company"), v("COMPANY"));
        // The name follows the sort: the Contact field when sorted by "Contact Name", otherwise
        // last name, comma, first name.
        r.insert(QStringLiteral("name"), sortPrompt == QLatin1String("Contact Name") ? v("CONTACT") : v("LASTNAME") + QStringLiteral(", ") + v("FIRSTNAME"));
        r.insert(QStringLiteral("title"), v("TITLE"));
        QString cityLine = v("CITY");
        if (!v("STATE").isEmpty() || !v("ZIP").isEmpty())
            cityLine += QStringLiteral(", ") + (v("STATE") + QLatin1Char(' ') + v("ZIP")).trimmed();
        // The trim removes blank lines only at the start and end of the address.
        r.insert(QStringLiteral("address"), QStringList{v("ADDR1"), v("ADDR2"), cityLine}.join(QLatin1Char('\n')).trimmed());
        r.insert(QStringLiteral("phone"), v("EXT").isEmpty() ? v("PHONE") : v("PHONE") + QStringLiteral(" Ext: ") + v("EXT"));
        r.insert(QStringLiteral("fax"), v("FAX"));
        r.insert(QStringLiteral("email"), v("EMAIL"));
        // Shows the start of the value the list is sorted by, so a reader can find a place in the
        // order.
        r.insert(QStringLiteral("key"), contactListKey(rowText(rs, sortColumn)));
        rows << r;
    }

    report::ReportDesign design;
    design.name = QStringLiteral("Contact List");
    design.landscape = true;
    const report::Dataset ds = report::userDataset(QStringLiteral("Contacts"));
    design.datasets << ds;
    Band title = report::band(BandKind::Title, QStringLiteral("Title"), QString(), 22);
    title.objects << text(0, 0, 277, 9, literalText(QStringLiteral("Contact List by ") + sortPrompt), true, 16);
    title.objects << text(0, 10, 277, 5, QStringLiteral("Printed [Date] [Time]"));
    title.objects << text(0, 16, 277, 5, literalText(page.filterDescription()));
    design.bands << title;
    // The widths add up to 277, the width of the title boxes; widening one column means narrowing
    // another.
    const struct {
        const char *caption;
        const char *column;
        double width;
    } columns[] = {{"Key", "Key", 20},     {"Company", "Company", 40}, {"Name", "Name", 35},    {"Title", "Title", 30},
                   {"Address", "Address", 55}, {"Phone", "Phone", 35},   {"Fax", "Fax", 25},      {"E-mail", "Email", 37}};
    Band header = report::band(BandKind::PageHeader, QStringLiteral("Header"), QString(), 7);
    Band row = report::band(BandKind::Master, QStringLiteral("Contact"), ds.name, 6);
    double left = 0;
    // Header and row boxes are made in the same pass from the same left edge, which keeps captions
    // above their values. Row boxes are 1 narrower than the column, so neighbouring texts do not
    // touch.
    for (const auto &c : columns) {
        header.objects << text(left, 0, c.width, 5, QLatin1String(c.caption), true);
        ReportObject o = text(left, 0, c.width - 1, 5, report::fieldPlaceholder(QLatin1String(c.column)), false, 8);
        o.stretch = true;
        row.objects << o;
        left += c.width;
    }
    design.bands << header << row;
    // 177 plus the footer's 100 gives 277, the right edge of the columns.
    design.bands << pageFooter(177);
    return prepare(design, QStringLiteral("Contact List"), ds.name, std::move(rows), fs, now);
}

} // namespace kv::client
