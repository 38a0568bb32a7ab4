/*
 * Holds the state behind the new-inquiry window: the link's search lists, the rows found, the
 * chosen contact with its alternatives, and the flags for what may be shown or done. A search
 * clears the old state, fills the rows and selects the first one; selecting a contact reads its
 * mapped fields and decides whether an inquiry may be created. An alternate contact or another
 * entry can then refine the choice. Create and Relink finally write the selected ids into an
 * inquiry, so they need a selected contact. Failures of the link and of queries are raised as
 * exceptions, while many missing settings fall back to defaults.
 */
#include "newinquirymodel.h"

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <contract/linkerrors.h>
#include <contract/linkinterfaces.h>
#include <db/connection.h>
#include <framework/framework.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

using cmlinks::queryInterface;

namespace {

// Added to the display text of names that addAlternatives takes from earlier inquiries. Create
// removes it again, so it does not end up in CONNAME.
const QString kvMarker = QStringLiteral("[kv]");

// The caption of a "Name=Type,Size,Caption" line: its value from the third part on.
QString captionOf(const QString &line)
{
    // Taking everything from the third part on keeps commas inside a caption: "CO=S,40,Name,
    // short" gives "Name, short".
    return line.section(QLatin1Char('='), 1).section(QLatin1Char(','), 2);
}

// The declared size of a field, used by fillRows as the longest expected value. "CO=S,-40,Company"
// gives 40, a size of 0 gives 150 and an unreadable one gives 200.
int sizeOf(const QString &line)
{
    bool ok = false;
    const int size = std::abs(line.section(QLatin1Char('='), 1).section(QLatin1Char(','), 1, 1).trimmed().toInt(&ok));
    if (!ok)
        return 200;
    return size == 0 ? 150 : size;
}

// Stores empty text as a database null, so an empty input and a missing value look the same in the
// inquiry.
void setTextOrNull(data::TPDField &field, const QString &text)
{
    if (text.isEmpty())
        field.SetValue(data::nullVariant());
    else
        field.SetAsString(text);
}

// 30 December 1899 is day zero of the OLE date type and stands for "no date". It and anything
// earlier is shown as empty, like an invalid value.
QString shortDate(const DialogServices &services, const QDateTime &value)
{
    if (!value.isValid() || value.date() <= QDate(1899, 12, 30))
        return QString();
    return services.formatSettings.formatDateTime(services.formatSettings.shortDateFormat, value);
}

} // namespace

// Refuses to start without the link, the rule book or the basic search interface, as the methods
// below build on them. The search lists are read before initLayout, which takes its columns from
// m_resultFields.
NewInquiryModel::NewInquiryModel(NewInquiryServices services) : m_services(std::move(services))
{
    if (!m_services.links || !m_services.dialog.rules)
        throw EFrameworkAssertion(QStringLiteral("The new-inquiry window needs the link and the rule book."));
    auto *manager = queryInterface<cmlinks::IOrvContactManager>(m_services.links->CMLink());
    if (!manager)
        throw EFrameworkAssertion(QStringLiteral("The contact-manager link does not offer IOrvContactManager"));
    m_methods = strings(manager->GetSearchMethods());
    m_searchable = strings(manager->GetSearchableFields());
    m_resultFields = strings(manager->GetSearchResultFields());
    const QString remembered = m_services.dialog.mainData->GetSession(QStringLiteral("NewInqSearchMethod"));
    // The remembered index is forced into the current list, which may be shorter than last time:
    // with three methods "7" becomes 2. A missing or unreadable entry becomes 0, and an empty list
    // gives -1.
    methodIndex = m_methods.isEmpty() ? -1 : std::clamp(remembered.toInt(), 0, int(m_methods.size()) - 1);
    bool ok = false;
    // Without a readable remembered field the search starts on the one captioned "Company", or on
    // -1 if there is no such caption.
    const int field = m_services.dialog.mainData->GetSession(QStringLiteral("NewInqSearchField")).toInt(&ok);
    fieldIndex = ok ? field : int(searchableCaptions().indexOf(QStringLiteral("Company")));
    try {
        m_tool = OutsideContactTool::read(m_services.dialog.mainData->Settings().GetServerPath());
    } catch (const std::exception &) {
        m_tool = {}; // no server folder: no outside tool
    }
    initDatabases();
    initLayout();
}

NewInquiryModel::~NewInquiryModel() = default;

// A list the link answered; a null list ("no list") reads as empty.
QStringList NewInquiryModel::strings(Result<cmlinks::StringsRef> result)
{
    return cmlinks::copyStrings(cmlinks::valueOrRaise(std::move(result))).value_or(QStringList());
}

// One caption for each searchable field in the same order, so a position in this list can be used
// as fieldIndex.
QStringList NewInquiryModel::searchableCaptions() const
{
    QStringList captions;
    for (const QString &line : m_searchable)
        captions << captionOf(line);
    return captions;
}

// A field without a caption is named by its position from zero, such as "Field2" for the third, so
// the list stays as long as m_resultFields.
QStringList NewInquiryModel::resultCaptions() const
{
    QStringList captions;
    for (int i = 0; i < m_resultFields.size(); ++i) {
        QString caption = captionOf(m_resultFields.at(i));
        if (caption.isEmpty())
            caption = QStringLiteral("Field%1").arg(i);
        captions << caption;
    }
    return captions;
}

// An empty caption means the first searchable field. A caption that is not in the list gives -1.
void NewInquiryModel::SelectSearchField(const QString &caption)
{
    m_searchField = caption;
    fieldIndex = caption.isEmpty() ? (m_searchable.isEmpty() ? -1 : 0) : int(searchableCaptions().indexOf(caption));
}

QString NewInquiryModel::recordCountText() const
{
    return QStringLiteral("%1 record(s) Returned.").arg(m_rows.size());
}

// The link answers one flat list in which each record is the contact id followed by its field
// values. With three result fields a record takes four strings, so eight strings make two rows;
// strings left over at the end are ignored. Rows are appended, so the callers clear first.
void NewInquiryModel::fillRows(const QStringList &flat, bool checkSizes)
{
    const int width = int(m_resultFields.size()) + 1;
    const int count = int(flat.size()) / width;
    const QStringList captions = resultCaptions();
    for (int r = 0; r < count; ++r) {
        Row row;
        row.contactId = flat.at(width * r);
        for (int f = 0; f < width - 1; ++f) {
            const QString value = flat.at(width * r + 1 + f);
            // A value longer than its field's size is reported but still shown: 45 characters in a
            // field of 40 add one message to m_loadErrors. The value is filled in last, so a
            // percent sign with a digit inside it is not taken for a placeholder.
            if (checkSizes && value.length() > sizeOf(m_resultFields.at(f)))
                m_loadErrors << QStringLiteral("Error loading data into %1.\r\nField data size = %2, Requested Data Size = %3\r\nValue = \"%4\"")
                                    .arg(captions.at(f))
                                    .arg(sizeOf(m_resultFields.at(f)))
                                    .arg(value.length())
                                    .arg(value);
            row.values << value;
        }
        m_rows.append(row);
    }
    m_countVisible = true;
    // Rows alone do not allow an inquiry; SelectContact turns this on again.
    m_createEnabled = false;
}

// Remembers method and field for the next window, clears the old state and asks the link. The
// indexes are passed as they stand, so they must match the link's own lists. The first row is
// selected at once, and with no rows no contact stays selected.
void NewInquiryModel::Search(const QString &text)
{
    auto *manager = queryInterface<cmlinks::IOrvContactManager>(m_services.links->CMLink());
    m_services.dialog.mainData->SetSession(QStringLiteral("NewInqSearchMethod"), QString::number(methodIndex));
    m_services.dialog.mainData->SetSession(QStringLiteral("NewInqSearchField"), QString::number(fieldIndex));
    ClearForSearch();
    HourglassScope hourglass(m_services.dialog);
    fillRows(strings(manager->SearchContacts(fieldIndex, methodIndex, text)), false);
    m_searchField = searchableCaptions().value(fieldIndex);
    m_searched = true;
    if (!m_rows.isEmpty())
        SelectContact(m_rows.first().contactId);
}

// Searches by address and sets method and field to fit what was searched. Unlike Search it neither
// stores them in the session nor sets m_searched.
void NewInquiryModel::SearchByEmail(const QString &address)
{
    ClearForSearch();
    auto *search = queryInterface<cmlinks::IOrvContactEmailSearch>(m_services.links->CMLink());
    if (!search)
        throw EFrameworkAssertion(QStringLiteral("The contact-manager link does not offer IOrvContactEmailSearch"));
    HourglassScope hourglass(m_services.dialog);
    const int contains = int(m_methods.indexOf(QStringLiteral("Contains")));
    if (contains > 0)
        methodIndex = contains;
    // The mapping names the link's e-mail field, which is compared with the name before the equals
    // sign in each searchable line. If none matches, fieldIndex keeps its value.
    const QString emailField = m_services.links->GetContactMapping(QStringLiteral("MAP_conEmail"));
    for (int i = 0; i < m_searchable.size(); ++i)
        if (m_searchable.at(i).section(QLatin1Char('='), 0, 0).compare(emailField, Qt::CaseInsensitive) == 0)
            fieldIndex = i;
    const QStringList flat = strings(search->SearchEmailAddress(address));
    auto *manager = queryInterface<cmlinks::IOrvContactManager>(m_services.links->CMLink());
    // The result fields are read again after the search and before fillRows, because their number
    // sets how the flat list is cut into records.
    m_resultFields = strings(manager->GetSearchResultFields());
    fillRows(flat, true);
    if (!m_rows.isEmpty())
        SelectContact(m_rows.first().contactId);
}

// Drops everything that depends on a search or a chosen contact. The entries and m_selected are
// reset together, since the index is only meaningful for that list. The method, the field and
// m_searched survive.
void NewInquiryModel::ClearForSearch()
{
    m_contacts.clear();
    m_selected = -1;
    m_altContactId.clear();
    m_contactId.clear();
    m_countVisible = false;
    m_currentVisible = m_historyVisible = m_contractVisible = false;
    m_rows.clear();
    m_loadErrors.clear();
    m_createEnabled = false;
    m_linkCompanyEnabled = false;
    m_noLinkedCompany = false;
}

// The setting gives the link's field name for a mapping; without one the value is empty and the
// link is not asked. It reads for the current contact and alternate ids, so both must be set
// before the call.
QString NewInquiryModel::mapped(const QString &mapping)
{
    const QString field = m_services.links->GetSetting(mapping);
    if (field.isEmpty())
        return QString();
    return m_services.links->GetMappedField(m_contactId, m_altContactId, field);
}

bool NewInquiryModel::linkCompanyVisible() const
{
    return queryInterface<cmlinks::IOrvAlternateContacts>(m_services.links->CMLink()) && m_services.links->UseAltContacts();
}

// Makes a contact current and rebuilds all that hangs on it. The callers may pass an id that
// refers into m_rows, so this method must not change that list. An empty id ends the work before
// any query.
void NewInquiryModel::SelectContact(const QString &contactId)
{
    m_contactId = contactId;
    m_altContactId.clear();
    if (contactId.isEmpty())
        return;
    HourglassScope hourglass(m_services.dialog);
    auto &connection = *m_services.dialog.mainData->Connection();
    auto has = [&](const QString &sql) {
        auto rows = connection.query(sql, {{QStringLiteral(":ConId"), contactId}});
        if (!rows)
            throw Exception(rows.error());
        return !rows.value()->isEmpty();
    };
    // An inquiry whose FINISHED is null counts as open here, so it makes the current list visible
    // and not the history.
    m_currentVisible = has(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE ((FINISHED = 0) OR (FINISHED IS NULL)) AND CONID = :ConId"));
    m_historyVisible = has(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE (FINISHED <> 0) AND CONID = :ConId"));
    m_contractVisible = false;
    m_contacts.clear();
    m_createEnabled = true;

    // The linked list is flat as well: an id and n fields for each company. With n = 3, four
    // strings mean exactly one company, which is taken at once; eight mean two, so the user has to
    // choose; an empty list means none. If the link requires a company, creating is allowed only
    // when the choice is settled.
    if (auto *alt = queryInterface<cmlinks::IOrvAlternateContacts>(m_services.links->CMLink()); alt && linkCompanyVisible()) {
        const int n = int(strings(alt->GetAltResultFields()).size());
        const QStringList linked = strings(alt->GetLinkedAltList(contactId));
        if (linked.size() == n + 1)
            m_altContactId = linked.first();
        m_linkCompanyEnabled = linked.size() > n + 1;
        m_noLinkedCompany = linked.isEmpty();
        if (m_services.links->RequireAltContacts())
            m_createEnabled = !m_noLinkedCompany && !m_linkCompanyEnabled;
    }

    // The fields are read only now because the alternate id found above takes part in the look-up.
    TContact c;
    c.Company = mapped(QStringLiteral("MAP_ConCompany"));
    c.Name = mapped(QStringLiteral("MAP_ConName"));
    c.City = mapped(QStringLiteral("MAP_conCity"));
    c.State = mapped(QStringLiteral("MAP_conState"));
    c.Zip = mapped(QStringLiteral("MAP_conZip"));
    c.Email = mapped(QStringLiteral("MAP_conEmail"));
    c.Phone = mapped(QStringLiteral("MAP_conPhone"));
    c.Fax = mapped(QStringLiteral("MAP_conFax"));
    c.Ext = mapped(QStringLiteral("MAP_ConExt"));
    // Mappings are numbered from 1 and the array from 0: MAP_conUsrFld1 fills UsrFld[0].
    for (int i = 0; i < 7; ++i)
        c.UsrFld[i] = mapped(QStringLiteral("MAP_conUsrFld%1").arg(i + 1));
    c.Addr1 = mapped(QStringLiteral("MAP_conAddr1"));
    c.Addr2 = mapped(QStringLiteral("MAP_conAddr2"));
    c.AltContactId = m_altContactId;
    c.text = c.Name;
    m_contacts.append(c);
    m_selected = 0;

    // The contract is looked up only if an inquiry may be created; otherwise the flag stays false
    // as set above.
    if (m_createEnabled && settingIsOn(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking")))
        m_contractVisible = m_services.links->GetContract(m_contactId, m_altContactId, false) != nullptr;
}

// On means "1", "-1", or "True" or "Yes" in any case; other text, including empty, means off. The
// text is not trimmed.
bool NewInquiryModel::settingIsOn(const QString &group, const QString &name) const
{
    try {
        const QString v = m_services.dialog.mainData->Settings().GetSetting(group, name);
        return v == QLatin1String("1") || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
               || v.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 || v == QLatin1String("-1");
    } catch (const Exception &) {
        return false; // no such group: the feature is off
    }
}

// An entry with an alternate id of its own makes that id current; one without leaves the current
// id as it was. The id passed on refers into m_contacts, so the list must not be rebuilt during
// the call, and replace is false.
void NewInquiryModel::selectContactEntry(int index)
{
    if (index < 0 || index >= m_contacts.size())
        return;
    m_selected = index;
    if (!m_contacts.at(index).AltContactId.isEmpty() && m_services.links->UseAltContacts())
        SetAltContact(m_contacts.at(index).AltContactId, false);
}

// Makes another company current and refreshes the selected entry. With replace the list shrinks to
// its first entry: of four entries one remains and becomes the selected one. If nothing is
// selected, only the id is stored.
void NewInquiryModel::SetAltContact(const QString &altId, bool replace)
{
    m_altContactId = altId;
    if (m_selected < 0)
        return;
    if (replace) {
        m_contacts = {m_contacts.first()};
        m_selected = 0;
    }
    TContact &c = m_contacts[m_selected];
    c.AltContactId = altId;
    auto *alt = queryInterface<cmlinks::IOrvAlternateContacts>(m_services.links->CMLink());
    if (!alt)
        return;
    // The pointers lead into the selected entry, so m_contacts must not grow or be replaced until
    // the loops below are done.
    const std::pair<const char *, QString *> mappings[] = {
        {"MAP_ConCompany", &c.Company}, {"MAP_ConName", &c.Name},   {"MAP_conCity", &c.City},   {"MAP_conState", &c.State},
        {"MAP_conZip", &c.Zip},         {"MAP_conEmail", &c.Email}, {"MAP_conPhone", &c.Phone}, {"MAP_conFax", &c.Fax},
        {"MAP_ConExt", &c.Ext},         {"MAP_conAddr1", &c.Addr1}, {"MAP_conAddr2", &c.Addr2},
    };
    // Only fields that the link reads from the alternate contact are fetched again; the others
    // keep the main contact's values.
    auto refresh = [&](const QString &mapping, QString &value) {
        const QString field = m_services.links->GetSetting(mapping);
        if (!field.isEmpty() && cmlinks::valueOrRaise(alt->IsAlternateMapping(field)))
            value = m_services.links->GetMappedField(m_contactId, m_altContactId, field);
    };
    for (const auto &[mapping, value] : mappings)
        refresh(QLatin1String(mapping), *value);
    for (int i = 0; i < 7; ++i)
        refresh(QStringLiteral("MAP_conUsrFld%1").arg(i + 1), c.UsrFld[i]);
    if (settingIsOn(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking")))
        m_contractVisible = m_services.links->GetContract(m_contactId, m_altContactId, true) != nullptr;
}

// Adds the other people known for this contact to the list. It works only while the list holds the
// single entry from SelectContact, so once entries have been added a second call does nothing.
void NewInquiryModel::addAlternatives()
{
    if (m_contacts.size() != 1)
        return;
    HourglassScope hourglass(m_services.dialog);
    // A copy, not a reference, because appending to m_contacts can move its elements.
    const TContact first = m_contacts.first();
    if (auto *secondary = queryInterface<cmlinks::IOrvSecondaryContacts>(m_services.links->CMLink())) {
        // Each secondary contact takes seven strings, so 14 strings are two people. A count that
        // does not divide by seven is refused, as the values could not be assigned to fields
        // reliably.
        const QStringList values = strings(secondary->GetSecondaryContacts(m_contactId));
        if (values.size() % 7 != 0)
            throw EFrameworkAssertion(QStringLiteral("SecondaryContactValues.Count isn't divisible by 7"));
        for (int i = 0; i < values.size(); i += 7) {
            // Starts from the main contact so that company, address lines, extension, user fields
            // and alternate id carry over; the seven values then replace the personal ones.
            TContact c = first;
            c.Name = values.at(i);
            c.Phone = values.at(i + 1);
            c.Fax = values.at(i + 2);
            c.City = values.at(i + 3);
            c.State = values.at(i + 4);
            c.Zip = values.at(i + 5);
            c.Email = values.at(i + 6);
            c.text = c.Name;
            m_contacts.append(c);
        }
    }
    // The order decides which details are used: for each name the latest inquiry comes first, and
    // the loop takes only that row.
    auto rows = m_services.dialog.mainData->Connection()->query(
        QStringLiteral("SELECT INQUIRY_ID, CONNAME, CONCOM, CONADDR1, CONADDR2, CONPHONE, CONFAX, EXTENSION, CONEMAIL, CONCITY, "
                       "CONSTATE, CONZIP, CONALTID FROM INQUIRY WHERE CONID = :ConId ORDER BY CONNAME, SDATE DESC"),
        {{QStringLiteral(":ConId"), m_contactId}});
    if (!rows)
        throw Exception(rows.error());
    QString previous;
    for (auto &r = *rows.value(); !r.eof(); r.next()) {
        const QString name = r.value(QStringLiteral("CONNAME")).toString();
        // Skips further inquiries of the same name and those of the main contact. The rows Ann
        // 2024, Ann 2023, Bob 2022 with the main contact Bob add one entry, Ann with the details
        // of 2024. This relies on equal names being next to each other.
        if (name == previous || name == first.text) {
            previous = name;
            continue;
        }
        previous = name;
        TContact c;
        c.Name = name;
        c.Company = r.value(QStringLiteral("CONCOM")).toString();
        c.Addr1 = r.value(QStringLiteral("CONADDR1")).toString();
        c.Addr2 = r.value(QStringLiteral("CONADDR2")).toString();
        c.Phone = r.value(QStringLiteral("CONPHONE")).toString();
        c.Fax = r.value(QStringLiteral("CONFAX")).toString();
        c.Ext = r.value(QStringLiteral("EXTENSION")).toString();
        c.Email = r.value(QStringLiteral("CONEMAIL")).toString();
        c.City = r.value(QStringLiteral("CONCITY")).toString();
        c.State = r.value(QStringLiteral("CONSTATE")).toString();
        c.Zip = r.value(QStringLiteral("CONZIP")).toString();
        c.AltContactId = r.value(QStringLiteral("CONALTID")).toString();
        // The query does not read the user fields, so the main contact's values are used. The
        // marker goes only into the display text, and Name stays plain.
        c.UsrFld = first.UsrFld;
        c.text = name + QLatin1Char(' ') + kvMarker;
        m_contacts.append(c);
    }
}

// The caller owns the record set. The contact id is bound as a parameter, and a failed query is
// raised instead of giving an empty list.
std::unique_ptr<db::RecordSet> NewInquiryModel::currentInquiries() const
{
    auto rows = m_services.dialog.mainData->Connection()->query(
        QStringLiteral("SELECT * FROM ViewInquiry WHERE (Finished = 0) AND (CONID = :aConID) ORDER BY InqNo DESC"),
        {{QStringLiteral(":aConID"), m_contactId}});
    if (!rows)
        throw Exception(rows.error());
    return std::move(rows.value());
}

// The finished counterpart of currentInquiries, with the same ownership and error handling.
std::unique_ptr<db::RecordSet> NewInquiryModel::historyInquiries() const
{
    auto rows = m_services.dialog.mainData->Connection()->query(
        QStringLiteral("SELECT * FROM ViewInquiry WHERE (Finished <> 0) AND (CONID = :aConID) ORDER BY INQNO DESC"),
        {{QStringLiteral(":aConID"), m_contactId}});
    if (!rows)
        throw Exception(rows.error());
    return std::move(rows.value());
}

// Without a contract the default ContractInfo is returned. The balance figures are filled only if
// the contract object also offers the counted interface, and info.counted tells whether they
// apply.
ContractInfo NewInquiryModel::contractInfo() const
{
    ContractInfo info;
    auto contract = m_services.links->GetContract(m_contactId, m_altContactId, false);
    if (!contract)
        return info;
    info.typeName = contract->GetName();
    info.startDate = shortDate(m_services.dialog, contract->GetStartDate());
    info.endDate = shortDate(m_services.dialog, contract->GetEndDate());
    info.modifiedDate = shortDate(m_services.dialog, contract->GetModifiedDate());
    if (auto counted = std::dynamic_pointer_cast<cmlinks::ICountedContract>(contract)) {
        info.counted = true;
        info.purchased = counted->GetPurchased();
        info.used = counted->GetUsed();
        info.balance = counted->GetBalance();
    }
    return info;
}

// Builds the inquiry from three sources: the edited texts, the selected entry for fields the edits
// do not carry, and the current ids and database. It raises an error without a contact and returns
// null if the rule book gives no inquiry. The object is returned without being stored here.
std::shared_ptr<data::IINQUIRY> NewInquiryModel::Create(const ContactEdits &edits)
{
    if (m_contactId.isEmpty())
        throw EFrameworkAssertion(QStringLiteral("FContactId is empty"));
    auto inquiry = m_services.dialog.rules->NewInquiry(m_contactId, m_altContactId);
    if (!inquiry)
        return nullptr;
    // The edited name may still be the display text of an alternative: "Ann [kv]" becomes "Ann"
    // after the marker is removed and the rest trimmed.
    QString name = edits.name;
    name.remove(kvMarker);
    setTextOrNull(inquiry->CONNAME(), name.trimmed());
    setTextOrNull(inquiry->CONCOM(), edits.company);
    setTextOrNull(inquiry->CONPHONE(), edits.phone);
    setTextOrNull(inquiry->CONFAX(), edits.fax);
    setTextOrNull(inquiry->CONEMAIL(), edits.email);
    setTextOrNull(inquiry->CONCITY(), edits.city);
    setTextOrNull(inquiry->CONSTATE(), edits.state);
    setTextOrNull(inquiry->CONZIP(), edits.zip);
    if (m_selected >= 0) {
        const TContact &c = m_contacts.at(m_selected);
        setTextOrNull(inquiry->CONADDR1(), c.Addr1);
        setTextOrNull(inquiry->CONADDR2(), c.Addr2);
        setTextOrNull(inquiry->EXTENSION(), c.Ext);
        data::TPDField *user[] = {&inquiry->CONUSRFLD3(), &inquiry->CONUSRFLD4(), &inquiry->CONUSRFLD5(), &inquiry->CONUSRFLD6(),
                                  &inquiry->CONUSRFLD7()};
        // User fields 1 and 2 come from the edits, so the entry supplies 3 to 7: i = 0 writes
        // UsrFld[2] to CONUSRFLD3.
        for (int i = 0; i < 5; ++i)
            setTextOrNull(*user[i], c.UsrFld[i + 2]);
    }
    setTextOrNull(inquiry->CONUSRFLD1(), edits.user1);
    setTextOrNull(inquiry->CONUSRFLD2(), edits.user2);
    setTextOrNull(inquiry->CONALTID(), m_altContactId);
    if (m_databaseInterface)
        setTextOrNull(inquiry->DATADIR(), databaseValue());
    // Comes last so that form values the user accepts replace those set above.
    applyIForm(inquiry);
    return inquiry;
}

// An id of zero or less returns null without a load. An object that is not an inquiry also gives
// null through the cast, so callers must check the result.
std::shared_ptr<data::IINQUIRY> NewInquiryModel::Open(int inquiryId) const
{
    if (inquiryId <= 0)
        return nullptr;
    return std::dynamic_pointer_cast<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), inquiryId));
}

QString NewInquiryModel::relinkQuestion(const QString &inqNo)
{
    return QStringLiteral("Are you sure you wish to relink the Kelvaro Inquiry # ") + inqNo
           + QStringLiteral("This relink operation will only change the link to the contact manager, and will not change any "
                            "of the data in the inquiry other than this link. \r\n\r\nIf you made any changes to the contact "
                            "manager, you will have to remake those changes manually.");
}

// Asks first and returns false with the inquiry unchanged unless the answer is Yes. After that it
// sets the contact ids, the company and, if the link has databases, DATADIR. The changes are made
// on the object only; this method does not store them.
bool NewInquiryModel::Relink(const std::shared_ptr<data::IINQUIRY> &inquiry, const QString &company)
{
    if (m_contactId.isEmpty())
        throw EFrameworkAssertion(QStringLiteral("FContactId is empty"));
    const auto answer = m_services.dialog.prompter->message(prompt::Kind::Confirmation, QStringLiteral("Confirm Inquiry Relink"),
                                                            relinkQuestion(inquiry->INQNO().AsString()), prompt::Buttons::YesNo);
    if (answer != prompt::Answer::Yes)
        return false;
    inquiry->ConID().SetAsString(m_contactId);
    setTextOrNull(inquiry->CONALTID(), m_altContactId);
    inquiry->ConPidSid().SetValue(data::nullVariant());
    inquiry->CONCOM().SetAsString(company);
    if (m_databaseInterface)
        setTextOrNull(inquiry->DATADIR(), databaseValue());
    return true;
}

} // namespace kv::inquiry
