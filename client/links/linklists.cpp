/*
 * Builds the rows of three link lists from link records, keeps them sorted, and carries out
 * opening, adding, editing, deleting and dropping. Each list fills m_rows itself, while the shared
 * base sorts them through the virtual lessThan, so a list decides only how its columns compare.
 * The inquiry tab changes the record lists handed to it and writes nothing to the database,
 * whereas the contact tab saves or deletes each record at once and then reads its rows again. Row
 * numbers and RowAt pointers hold only until the next sort or refill. Exceptions from the data
 * layer are caught in the models and shown through the prompter.
 */
#include "linklists.h"

#include "linkprop.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <prompter/prompter.h>

#include <algorithm>

namespace kv::links {

namespace {

QString dateText(const LinkServices &services, const LinkFields &f)
{
    if (f.date->IsNull() || f.date->IsUnassigned())
        return {};
    const FormatSettings &fs = services.formatSettings;
    return fs.formatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat, data::fromTDateTime(f.date->AsDateTime()));
}

// A missing date becomes an invalid QDateTime, which Qt orders before the valid ones, so undated
// links come first in an ascending date sort.
QDateTime dateOf(const LinkFields &f)
{
    return f.date->IsNull() || f.date->IsUnassigned() ? QDateTime() : data::fromTDateTime(f.date->AsDateTime());
}

void showError(const LinkServices &services, const std::exception &e)
{
    services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
}

// Switches the hourglass off in the destructor, so an exception cannot leave it on. It keeps its
// own copy of the function.
class Hourglass {
public:
    explicit Hourglass(const LinkServices &s) : m_show(s.hourglass)
    {
        if (m_show)
            m_show(true);
    }
    ~Hourglass()
    {
        if (m_show)
            m_show(false);
    }

private:
    std::function<void(bool)> m_show;
};

const QString kDeleteQuestion = QStringLiteral("Are you sure you want to delete the selected Link?");

} // namespace

// ---- LinkRowList ----

QString LinkRowList::Cell(int row, int column) const
{
    // An unknown row or column gives an empty text, so callers need not check the range.
    const LinkRow *r = RowAt(row);
    return r ? r->cells.value(column) : QString();
}

bool LinkRowList::lessThan(const LinkRow &a, const LinkRow &b, int column) const
{
    return a.cells.value(column).compare(b.cells.value(column), Qt::CaseInsensitive) < 0;
}

void LinkRowList::sortRows()
{
    // Until a title is clicked the column is -1 and the rows stay in the order they were filled
    // in.
    if (m_sortColumn < 0)
        return;
    const int c = m_sortColumn;
    const bool desc = m_descending;
    // Descending swaps the arguments instead of negating the result: two equal rows must compare
    // false both ways, or the sort's ordering rule is broken. Being stable, it keeps equal rows in
    // their previous order, so sorting by date and then by type leaves each type in date order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this, c, desc](const LinkRow &a, const LinkRow &b) { return desc ? lessThan(b, a, c) : lessThan(a, b, c); });
}

// Clicks on 2, 2 and 0 sort column 2 ascending, column 2 descending, then column 0 ascending.
void LinkRowList::TitleClick(int column)
{
    if (column < 0)
        return;
    if (column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = column;
        m_descending = false;
    }
    sortRows();
}

// ---- LinksDialogModel ----

LinksDialogModel::LinksDialogModel(const LinkServices &services) : m_services(services) {}

QStringList LinksDialogModel::ColumnTitles()
{
    return {QStringLiteral("Link Type"), QStringLiteral("Description"), QStringLiteral("Date/Time")};
}

void LinksDialogModel::SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    m_inquiry = inquiry;
    fill();
}

void LinksDialogModel::SetForContact(bool value)
{
    m_forContact = value;
    fill();
}

void LinksDialogModel::fill()
{
    try {
        fillRows();
    } catch (const std::exception &e) {
        showError(m_services, e); // the list keeps the rows read so far
    }
}

void LinksDialogModel::fillRows()
{
    // Cleared before the checks below, so a missing inquiry or an empty contact id leaves an empty
    // list and not the previous rows.
    m_rows.clear();
    if (!m_inquiry)
        return;
    data::IInterfaceList links;
    auto dm = data::GetObjectType(QStringLiteral("Links"));
    if (!m_forContact) {
        links = dm->SelectWithParams(QStringLiteral("INQUIRY_ID = :id"), {{QStringLiteral(":id"), m_inquiry->INQUIRY_ID().AsInteger()}},
                                     QStringLiteral("LINKDATE"));
    } else {
        const QString conId = m_inquiry->ConID().AsString();
        if (conId.isEmpty())
            return;
        links = dm->SelectWithParams(QStringLiteral("ConID = :c"), {{QStringLiteral(":c"), conId}}, QStringLiteral("LINKDATE"));
    }
    for (const auto &record : links) {
        const LinkFields f = linkFields(record);
        if (!f)
            continue;
        LinkRow row;
        row.link = record;
        row.type = loadLinkType(f.launchId->AsInteger());
        row.cells << (row.type ? row.type->DESCRIPTION().AsString() : QString()) << f.description->AsString() << dateText(m_services, f);
        row.date = dateOf(f);
        m_rows.push_back(row);
    }
    // Applies the chosen sort to the new rows. An exception skips this step, and the rows read by
    // then stay in the order of the query.
    sortRows();
}

void LinksDialogModel::Properties(int row)
{
    const LinkRow *r = RowAt(row);
    if (!r)
        return;
    try {
        LinkPropModel dialog(m_services);
        dialog.SetInquiryLink(data::Supports<data::ILINKS>(r->link));
        dialog.SetReadOnly(true);
        if (m_services.propDialog)
            m_services.propDialog(dialog);
    } catch (const std::exception &e) {
        showError(m_services, e);
    }
}

// ---- InqLinksTabModel ----

InqLinksTabModel::InqLinksTabModel(const LinkServices &services) : m_services(services), m_rights(currentRights(*services.mainData))
{
    baseButtons();
}

QStringList InqLinksTabModel::ColumnTitles()
{
    return {QStringLiteral("Description"), QStringLiteral("Type"), QStringLiteral("Owner"), QStringLiteral("Date")};
}

// Sets the buttons from the rights and the read-only state alone. SetFocusedRow starts from this
// and then narrows it for the row.
void InqLinksTabModel::baseButtons()
{
    m_new = !m_readOnly && m_rights.add;
    m_delete = !m_readOnly && m_rights.remove;
    m_properties = !m_readOnly;
}

// Call this before SetDeletedLinks and SetLinks, because it drops both lists, and New and Delete
// refuse to work without theirs. The rows are not rebuilt here; SetLinks does that.
void InqLinksTabModel::SetInquiry(const data::IInterfacePtr &inquiry)
{
    m_inquiry = data::Supports<data::IINQUIRY>(inquiry);
    m_links.reset();
    m_deleted.reset();
    // Read again for each inquiry, so changed rights take effect without a new tab.
    m_rights = currentRights(*m_services.mainData);
    baseButtons();
}

void InqLinksTabModel::SetDeletedLinks(const inquiry::RecordList &list)
{
    m_deleted = list;
    if (!m_deleted)
        return;
    // Takes the links with a matching key out of the shown rows only; m_links is left as it is.
    std::erase_if(m_rows, [this](const LinkRow &row) {
        const int id = linkFields(row.link).key->AsInteger();
        return std::any_of(m_deleted->begin(), m_deleted->end(), [id](const data::IInterfacePtr &d) {
            const LinkFields f = linkFields(d);
            return f && f.key->AsInteger() == id;
        });
    });
}

void InqLinksTabModel::SetLinks(const inquiry::RecordList &list)
{
    m_links = list;
    RefreshList();
}

void InqLinksTabModel::SetReadOnly(bool value)
{
    m_readOnly = value;
    baseButtons();
}

void InqLinksTabModel::SetContactView(bool value)
{
    m_contactView = value;
    RefreshList();
}

void InqLinksTabModel::SetFilterIndex(int index)
{
    // Keeps the index inside the filter list: -1, as from a box without a selection, becomes 0,
    // and one past the end becomes the last.
    m_filter = std::clamp(index, 0, int(filterValues().size()) - 1);
    RefreshList();
}

// The cells must follow the order of ColumnTitles, since lessThan picks out type and date by the
// column numbers 1 and 3.
LinkRow InqLinksTabModel::makeRow(const std::shared_ptr<data::ILINKS> &link) const
{
    LinkRow row;
    row.link = link;
    const LinkFields f = linkFields(link);
    row.type = loadLinkType(f.launchId->AsInteger());
    row.cells << f.description->AsString() << (row.type ? row.type->DESCRIPTION().AsString() : QStringLiteral("Unknown External Link"))
              << f.user->AsString() << dateText(m_services, f);
    row.date = dateOf(f);
    return row;
}

void InqLinksTabModel::RefreshList()
{
    Hourglass hourglass(m_services);
    m_rows.clear();
    try {
        data::IInterfaceList source;
        // The window's view uses the records in m_links, unsaved ones included. The contact view
        // queries the database, so its rows are separate objects and may belong to other
        // inquiries.
        if (!m_contactView) {
            if (m_links)
                source = *m_links;
        } else if (m_inquiry) {
            source = data::GetObjectType(QStringLiteral("Links"))
                         ->SelectWithParams(QStringLiteral("ConID = :c"), {{QStringLiteral(":c"), m_inquiry->ConID().AsString()}},
                                            QStringLiteral("LINKDATE"));
        }
        const QString filter = filterValues().value(m_filter);
        for (const auto &record : source) {
            auto link = data::Supports<data::ILINKS>(record);
            if (link && passesFilter(filter, link->LINKLAUNCH_ID().AsInteger()))
                m_rows.push_back(makeRow(link));
        }
    } catch (const std::exception &e) {
        showError(m_services, e); // the list keeps the rows read so far
    }
    // Outside the try block, so rows kept after an error are sorted as well.
    sortRows();
}

bool InqLinksTabModel::lessThan(const LinkRow &a, const LinkRow &b, int column) const
{
    switch (column) {
    case 1:
        // Rows without a type come first; two of them are equal (a sort
        // needs a consistent order).
        if (!a.type || !b.type)
            return !a.type && b.type;
        return a.type->DESCRIPTION().AsString().compare(b.type->DESCRIPTION().AsString(), Qt::CaseInsensitive) < 0;
    // Compares the date values and not the cell texts, since as text "10" would come before "9".
    case 3:
        return a.date < b.date;
    default:
        return LinkRowList::lessThan(a, b, column);
    }
}

// Tells whether the row belongs to the inquiry being edited. The contact view also lists links of
// the contact's other inquiries, which this tab may show and launch but not change.
bool InqLinksTabModel::ownLink(int row) const
{
    const LinkRow *r = RowAt(row);
    auto link = r ? data::Supports<data::ILINKS>(r->link) : nullptr;
    return link && m_inquiry && link->INQUIRY_ID().AsInteger() == m_inquiry->INQUIRY_ID().AsInteger();
}

void InqLinksTabModel::SetFocusedRow(int row)
{
    // Starts from the base state each time; otherwise the buttons switched off for another
    // inquiry's link would stay off on the next row.
    baseButtons();
    m_launch = RowAt(row) != nullptr;
    if (m_launch && !ownLink(row)) {
        m_properties = m_delete = m_new = false;
    }
}

void InqLinksTabModel::Launch(int row)
{
    const LinkRow *r = RowAt(row);
    if (!r)
        return;
    try {
        // Properties may refill m_rows, which leaves r dangling, so r must not be used after this
        // call.
        if (!LaunchLink(m_services, linkFields(r->link), r->type, m_inquiry, m_links, m_readOnly))
            Properties(row);
    } catch (const std::exception &e) {
        showError(m_services, e);
    }
}

// Gives true only when the dialog was confirmed. Cancelling, a missing dialog function and an
// exception all give false, so callers must not keep a new link on false.
bool InqLinksTabModel::showProperties(const std::shared_ptr<data::ILINKS> &link, bool fileLocked, bool readOnly)
{
    try {
        LinkPropModel dialog(m_services);
        dialog.SetInquiryLink(link);
        dialog.SetFileLocked(fileLocked);
        dialog.SetReadOnly(readOnly);
        return m_services.propDialog && m_services.propDialog(dialog);
    } catch (const std::exception &e) {
        showError(m_services, e);
        return false;
    }
}

int InqLinksTabModel::New()
{
    if (!m_new || !m_inquiry || !m_links || !m_services.rules)
        return -1;
    std::shared_ptr<data::ILINKS> link;
    try {
        link = m_services.rules->NewLink(m_inquiry->INQUIRY_ID().AsInteger(), m_inquiry->ConID().AsString());
    } catch (const std::exception &e) {
        showError(m_services, e);
        return -1;
    }
    if (!showProperties(link, false, false))
        return -1;
    // Until this point the new link is in no list, so cancelling needs no clean-up. The row is
    // added without asking the filter, so the user sees it at once; the next RefreshList applies
    // the filter again.
    m_links->push_back(link);
    m_rows.push_back(makeRow(link));
    sortRows();
    // Sorting may have moved the new row, so it is looked up again. Comparing pointers works
    // because makeRow stores this same record.
    for (int i = 0; i < RowCount(); ++i)
        if (m_rows[size_t(i)].link == link)
            return i;
    return -1;
}

void InqLinksTabModel::Properties(int row)
{
    const LinkRow *r = RowAt(row);
    if (!r)
        return;
    // Another inquiry's link (contact view) or a read-only tab: shown only.
    const bool readOnly = m_readOnly || !ownLink(row);
    if (showProperties(data::Supports<data::ILINKS>(r->link), false, readOnly))
        RefreshList();
}

bool InqLinksTabModel::Delete(int row)
{
    const LinkRow *r = RowAt(row);
    // Checked again here and not left to the button state, which depends on the last
    // SetFocusedRow.
    if (!r || m_readOnly || !m_rights.remove || !ownLink(row) || !m_links || !m_deleted)
        return false;
    if (!m_services.prompter->confirm(QStringLiteral("Confirm"), kDeleteQuestion))
        return false;
    // Copies the shared pointer, because r points into m_rows and becomes invalid when the row is
    // erased below.
    const auto record = r->link;
    const int id = linkFields(record).key->AsInteger();
    auto it = std::find_if(m_links->begin(), m_links->end(), [&](const data::IInterfacePtr &p) {
        // A contact view row is another object than the list's record for the same link, so saved
        // links also match by key: with key 42 on both sides the pointers differ but the link is
        // found. Keys below 1 match by pointer only, or two unsaved links could be mistaken for
        // each other.
        return p == record || (id >= 1 && linkFields(p) && linkFields(p).key->AsInteger() == id);
    });
    if (it != m_links->end())
        m_links->erase(it);
    // An unsaved link has no database row to delete, so removing it from m_links is enough.
    if (id >= 1)
        m_deleted->push_back(record);
    m_rows.erase(m_rows.begin() + row);
    sortRows();
    return true;
}

int InqLinksTabModel::StoreDroppedItems(const QList<TKVDragNDropLink> &items)
{
    if (!m_inquiry || !m_links || m_readOnly)
        return 0;
    int made = 0;
    try {
        // The qualifier is needed because this method hides the free function of the same name.
        // All files are stored before the first dialog opens: with three files and the second
        // dialog cancelled, three files are in the folder and the result is 2.
        for (const StoredDrop &stored : links::StoreDroppedItems(m_services, items)) {
            auto link = m_services.rules->NewLink(m_inquiry->INQUIRY_ID().AsInteger(), m_inquiry->ConID().AsString());
            FillDroppedLink(linkFields(link), stored);
            if (!showProperties(link, true, false))
                continue; // the stored file stays in the links folder
            m_links->push_back(link);
            ++made;
        }
    } catch (const std::exception &e) {
        showError(m_services, e);
    }
    // Also runs after an exception, so links that had already joined m_links are shown.
    RefreshList();
    return made;
}

// ---- ContactLinksTabModel ----

ContactLinksTabModel::ContactLinksTabModel(const LinkServices &services)
    : m_services(services), m_rights(currentRights(*services.mainData))
{
}

QStringList ContactLinksTabModel::ColumnTitles()
{
    return {QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Description"), QStringLiteral("User")};
}

// The first text is the sort key and the second the shown one; a LINKTYPE of 26 gives the key
// "1a".
std::pair<QString, QString> ContactLinksTabModel::TypeValue(const std::shared_ptr<data::ILINKLAUNCH> &type)
{
    if (!type)
        return {};
    return {QString::number(type->LINKTYPE().AsInteger(), 16), type->DESCRIPTION().AsString()};
}

void ContactLinksTabModel::SetContactId(const QString &id)
{
    m_contactId = id;
    RefreshList();
}

void ContactLinksTabModel::SetFilterIndex(int index)
{
    m_filter = std::clamp(index, 0, int(filterValues().size()) - 1);
    RefreshList();
}

// The cells follow this tab's ColumnTitles, with the date in column 0 and the type in column 1,
// which lessThan relies on.
LinkRow ContactLinksTabModel::makeRow(const std::shared_ptr<data::ICONLINKS> &link) const
{
    LinkRow row;
    row.link = link;
    const LinkFields f = linkFields(link);
    row.type = loadLinkType(f.launchId->AsInteger());
    row.cells << dateText(m_services, f) << TypeValue(row.type).second << f.description->AsString() << f.user->AsString();
    row.date = dateOf(f);
    return row;
}

void ContactLinksTabModel::RefreshList()
{
    try {
        fillRows();
    } catch (const std::exception &e) {
        showError(m_services, e); // the list keeps the rows read so far
    }
}

void ContactLinksTabModel::fillRows()
{
    m_rows.clear();
    if (m_contactId.isEmpty())
        return;
    // CONLINKS keeps contact ids as numbers: another id has no links.
    bool numeric = false;
    // Spaces around the number are accepted, so " 42 " is looked up as 42. newLink trims and tests
    // in the same way; the two must agree, or a saved link might not appear in the list.
    const qlonglong id = m_contactId.trimmed().toLongLong(&numeric);
    if (!numeric)
        return;
    const QString filter = filterValues().value(m_filter);
    auto rows = data::GetObjectType(QStringLiteral("CONLinks"))
                    ->SelectWithParams(QStringLiteral("CONTACTS_ID = :c"), {{QStringLiteral(":c"), id}}, QStringLiteral("LINKDATE"));
    for (const auto &record : rows) {
        auto link = data::Supports<data::ICONLINKS>(record);
        if (link && passesFilter(filter, link->LINKLAUNCH_ID().AsInteger()))
            m_rows.push_back(makeRow(link));
    }
    sortRows();
}

bool ContactLinksTabModel::lessThan(const LinkRow &a, const LinkRow &b, int column) const
{
    if (column == 0)
        return a.date < b.date;
    // Rows without a type have an empty key, so they come first when ascending and count as equal
    // to each other.
    if (column == 1)
        return TypeValue(a.type).first.compare(TypeValue(b.type).first, Qt::CaseInsensitive) < 0;
    return LinkRowList::lessThan(a, b, column);
}

void ContactLinksTabModel::Launch(int row)
{
    const LinkRow *r = RowAt(row);
    if (!r)
        return;
    try {
        // Passes no inquiry or link list, since a contact's links belong to neither. Properties
        // refills the rows, so r is invalid afterwards.
        if (!LaunchLink(m_services, linkFields(r->link), r->type))
            Properties(row);
    } catch (const std::exception &e) {
        showError(m_services, e);
    }
}

// Prepares a CONLINKS record with contact, current time and, when a user is known, that user's
// OPERID. It does not save it; the callers do so after the dialog is confirmed. Failures are
// thrown, so call it inside a try block.
std::shared_ptr<data::ICONLINKS> ContactLinksTabModel::newLink() const
{
    bool numeric = false;
    m_contactId.trimmed().toLongLong(&numeric);
    if (!numeric)
        throw Exception(QStringLiteral("The contact id \"%1\" is not a number: links cannot be kept for this contact.").arg(m_contactId));
    auto link = data::Supports<data::ICONLINKS>(data::NewObject(QStringLiteral("CONLinks")));
    if (!link)
        throw Exception(QStringLiteral("Unable to create a new object supporting the IConLinks interface"));
    link->CONTACTS_ID().SetAsString(m_contactId.trimmed());
    link->LINKDATE().SetAsDateTime(data::toTDateTime(m_services.now()));
    if (auto user = m_services.mainData->CurrentUser())
        link->LINKUSER().SetAsString(user->OPERID().AsString());
    return link;
}

bool ContactLinksTabModel::New()
{
    if (!m_rights.add || m_contactId.isEmpty())
        return false;
    try {
        auto link = newLink();
        LinkPropModel dialog(m_services);
        dialog.SetLink(link);
        if (!m_services.propDialog || !m_services.propDialog(dialog))
            return false;
        // Must come before RefreshList, which reads the rows from the database and would otherwise
        // miss the new link.
        data::SaveObject(QStringLiteral("CONLinks"), link);
    } catch (const std::exception &e) {
        showError(m_services, e);
        return false;
    }
    RefreshList();
    return true;
}

void ContactLinksTabModel::Properties(int row)
{
    const LinkRow *r = RowAt(row);
    if (!r)
        return;
    try {
        auto link = data::Supports<data::ICONLINKS>(r->link);
        if (!link)
            throw Exception(QStringLiteral("Expected to load an object which supported the IConLinks interface"));
        LinkPropModel dialog(m_services);
        dialog.SetLink(link);
        if (!m_services.propDialog || !m_services.propDialog(dialog))
            return;
        data::SaveObject(QStringLiteral("CONLinks"), link);
    } catch (const std::exception &e) {
        showError(m_services, e);
    }
    // Reached after a successful save and after an error, but not after cancelling, which leaves
    // the rows as they are.
    RefreshList();
}

bool ContactLinksTabModel::Delete(int row)
{
    const LinkRow *r = RowAt(row);
    if (!r || !m_rights.remove)
        return false;
    if (!m_services.prompter->confirm(QStringLiteral("Confirm"), kDeleteQuestion))
        return false;
    try {
        // Takes effect in the database immediately, unlike the inquiry tab, which only collects
        // its deletions. The list is read again even after an error, so it shows what is stored.
        data::DeleteObject(QStringLiteral("CONLinks"), r->link);
    } catch (const std::exception &e) {
        showError(m_services, e);
    }
    RefreshList();
    return true;
}

int ContactLinksTabModel::StoreDroppedItems(const QList<TKVDragNDropLink> &items)
{
    if (m_contactId.isEmpty())
        return 0;
    int made = 0;
    try {
        for (const StoredDrop &stored : links::StoreDroppedItems(m_services, items)) {
            auto link = newLink();
            FillDroppedLink(linkFields(link), stored);
            LinkPropModel dialog(m_services);
            dialog.SetLink(link);
            dialog.SetFileLocked(true);
            if (!m_services.propDialog || !m_services.propDialog(dialog))
                continue;
            // Each link is saved right after its own dialog, so links made earlier remain when a
            // later one is cancelled or fails.
            data::SaveObject(QStringLiteral("CONLinks"), link);
            ++made;
        }
    } catch (const std::exception &e) {
        showError(m_services, e);
    }
    RefreshList();
    return made;
}

} // namespace kv::links
