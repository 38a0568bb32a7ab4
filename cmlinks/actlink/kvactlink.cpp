/*
 * Answers the contact-manager contract by calling the proxy object. SetModuleConfiguration has to
 * run before Login, which reads the pad file path from the stored settings. GetFieldList keeps the
 * field descriptions, and buildSearchableFields joins them with the user-mapped fields into
 * m_searchableFields. The searches use that one list both to turn a field index into a field id
 * and to lay out their results, so its order must match what the caller was given.
 */
#include "kvactlink.h"

#include <contract/linkplugin.h>
#include <registry/iniregistry.h>

#include <QFileInfo>
#include <QRegularExpression>

namespace kv::cmlinks::act {

namespace {

// The order is part of the behaviour: these eleven fields take search indexes 0 to 10, and mapped
// user fields follow from 11.
const QStringList kContactFields = {
    QStringLiteral("TBL_CONTACT.COMPANYNAME"),    QStringLiteral("TBL_CONTACT.FULLNAME"),
    QStringLiteral("TBL_CONTACT.BUSINESS_EMAIL"), QStringLiteral("TBL_CONTACT.BUSINESS_PHONE"),
    QStringLiteral("TBL_CONTACT.HOME_PHONE"),     QStringLiteral("TBL_CONTACT.BUSINESS_CITY"),
    QStringLiteral("TBL_CONTACT.HOME_CITY"),      QStringLiteral("TBL_CONTACT.BUSINESS_STATE"),
    QStringLiteral("TBL_CONTACT.HOME_STATE"),     QStringLiteral("TBL_CONTACT.DEPARTMENT"),
    QStringLiteral("TBL_CONTACT.BUSINESS_LINE1")};

// The value of `name` in "Name=Value" lines (names compared without case).
QString valueOf(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        // The first match wins. A name that is absent and a name with nothing after its "=" both
        // give an empty text.
        if (lineName(line).compare(name, Qt::CaseInsensitive) == 0)
            return lineValue(line);
    }
    return QString();
}

} // namespace

TKvActLink::TKvActLink(Result<LinkRef> proxy, QString version) : m_proxy(std::move(proxy)), m_version(std::move(version))
{
}

void *TKvActLink::QueryInterface(const QUuid &iid)
{
    // The link's own id is answered with its IOrvUnknown base. The cast matters because the result
    // is a void pointer and the object has several bases, whose addresses can differ.
    return iid == iKvActLinkIid() ? static_cast<IOrvUnknown *>(this) : LinkObject::QueryInterface(iid);
}

Result<IOrvActProxy *> TKvActLink::proxy()
{
    if (!m_proxy)
        return m_proxy.failure();
    return queryInterface<IOrvActProxy>(*m_proxy);
}

QString TKvActLink::setting(const QString &name) const { return valueOf(m_settings, name); }

Result<QString> TKvActLink::Get_ModuleVersion()
{
    return m_version.isEmpty() ? QStringLiteral("Not Available") : m_version;
}

Result<QString> TKvActLink::Get_ModuleUpdateUrl()
{
    return QStringLiteral("https://www.kelvaro.example/downloads/kvactlink");
}

Result<bool> TKvActLink::SetModuleConfiguration(const QString &config)
{
    auto p = proxy();
    if (!p)
        return p.failure();
    // Accepts CR LF and bare LF and drops blank lines, so "A=1\r\n\r\nB=2" becomes two settings.
    // The new settings replace the old ones before the pad file is checked, and stay in place when
    // the check refuses them.
    m_settings = config.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    m_settings.sort(Qt::CaseInsensitive);
    const QString pad = setting(QStringLiteral("CMDB_PATH"));
    // An empty or absent CMDB_PATH is refused here as well, since an empty path is no file; so is
    // a folder.
    if (!QFileInfo(pad).isFile()) {
        m_errorMessage = QStringLiteral("Unable to find the specified ACT! pad file.\r\nPad File = \"%1\"").arg(pad);
        return false;
    }
    m_errorMessage.clear();
    return true;
}

Result<bool> TKvActLink::Login(const QString &user, const QString &password)
{
    auto p = proxy();
    // Here a missing proxy is a refusal with an explanation for the user, whereas the other
    // operations hand it back as an error.
    if (!p) {
        m_errorMessage = QStringLiteral("Unable to locate the ACT! framework.\r\nPlease make sure that ACT! is "
                                        "installed and run at least once.");
        return false;
    }
    // The pad file is set before the credentials are passed on. A failed call and a plain false
    // get different texts: the first points at the ACT! installation, the second at the file.
    auto opened = (*p)->SetPadFile(setting(QStringLiteral("CMDB_PATH")));
    if (!opened) {
        m_errorMessage = QStringLiteral("Unable to locate the ACT! framework.\r\nPlease make sure that ACT! is "
                                        "installed and run at least once.");
        return false;
    }
    if (!*opened) {
        m_errorMessage = QStringLiteral("Unable to process pad file.");
        return false;
    }
    auto accepted = (*p)->Login(user, password);
    // A failed call is passed on as an error and leaves m_errorMessage as it was; only a rejected
    // user or password becomes false.
    if (!accepted)
        return accepted.failure();
    if (!*accepted) {
        m_errorMessage = QStringLiteral("Invalid contact manager username or password.");
        return false;
    }
    m_errorMessage.clear();
    return true;
}

Result<bool> TKvActLink::Logout()
{
    auto p = proxy();
    if (!p)
        return p.failure();
    return (*p)->Logout();
}

Result<StringsRef> TKvActLink::GetFieldList()
{
    auto p = proxy();
    if (!p)
        return p.failure();
    auto fields = (*p)->GetFieldList();
    if (!fields)
        return fields.failure();
    // Kept so that buildSearchableFields can look up descriptions without asking the proxy again.
    m_fieldList = *fields;
    return makeStrings(m_fieldList);
}

Result<StringsRef> TKvActLink::GetSearchMethods()
{
    auto p = proxy();
    if (!p)
        return p.failure();
    auto methods = (*p)->GetSearchMethods();
    if (!methods)
        return methods.failure();
    return makeStrings(*methods);
}

Result<void> TKvActLink::buildSearchableFields()
{
    if (m_fieldList.isEmpty()) {
        if (auto built = GetFieldList(); !built)
            return built.failure();
    }
    auto p = proxy();
    if (!p)
        return p.failure();
    m_searchableFields.clear();
    // A field that the proxy did not list still gets a line, with nothing after the "=", so the
    // indexes of the fields behind it do not shift.
    for (const QString &field : kContactFields)
        m_searchableFields << field + QLatin1Char('=') + valueOf(m_fieldList, field);
    for (int i = 1; i <= 7; ++i) {
        // Up to seven user fields come from the settings MAP_conUsrFld1 to MAP_conUsrFld7. Unset
        // ones are skipped without leaving a gap: if only 2 and 5 are set, they take indexes 11
        // and 12.
        const QString field = setting(QStringLiteral("MAP_conUsrFld%1").arg(i));
        if (field.isEmpty())
            continue;
        auto company = (*p)->FieldIsCompanyField(field);
        if (!company)
            return company.failure();
        // Company fields are left out, so the list holds contact fields only.
        if (!*company)
            m_searchableFields << field + QLatin1Char('=') + valueOf(m_fieldList, field);
    }
    return {};
}

Result<StringsRef> TKvActLink::GetSearchableFields()
{
    // Rebuilds on each call, which picks up changed mappings; the result fields and the searches
    // reuse the list once it is filled.
    if (auto built = buildSearchableFields(); !built)
        return built.failure();
    return makeStrings(m_searchableFields);
}

Result<StringsRef> TKvActLink::GetSearchResultFields()
{
    if (m_searchableFields.isEmpty()) {
        if (auto built = buildSearchableFields(); !built)
            return built.failure();
    }
    return makeStrings(m_searchableFields);
}

Result<StringsRef> TKvActLink::expand(const Result<QStringList> &ids)
{
    // Takes the search's whole result, so a failed search passes straight through to the caller.
    if (!ids)
        return ids.failure();
    auto p = proxy();
    if (!p)
        return p.failure();
    QStringList results;
    // Each contact takes one item plus one per searchable field. With eleven fields, two contacts
    // give 24 items and the second id sits at index 12. No match gives an empty list, not a null
    // reference.
    for (const QString &id : *ids) {
        results << id;
        for (const QString &line : std::as_const(m_searchableFields)) {
            // One proxy call per field and contact; a single failure discards the whole result.
            auto value = (*p)->LoadContact(id, lineName(line));
            if (!value)
                return value.failure();
            results << *value;
        }
    }
    return makeStrings(results);
}

Result<StringsRef> TKvActLink::SearchContacts(int fieldIndex, int methodIndex, const QString &value)
{
    // The list has to exist before the index is checked, otherwise a search made before any field
    // query would reject every index.
    if (m_searchableFields.isEmpty()) {
        if (auto built = buildSearchableFields(); !built)
            return built.failure();
    }
    if (fieldIndex < 0 || fieldIndex >= m_searchableFields.size())
        return Error{QStringLiteral("List index out of bounds (%1)").arg(fieldIndex), ErrorKind::InvalidInput};
    auto p = proxy();
    if (!p)
        return p.failure();
    return expand((*p)->SearchContacts(lineName(m_searchableFields.at(fieldIndex)), methodIndex, value));
}

Result<StringsRef> TKvActLink::SearchEmailAddress(const QString &address)
{
    if (m_searchableFields.isEmpty()) {
        if (auto built = buildSearchableFields(); !built)
            return built.failure();
    }
    auto p = proxy();
    if (!p)
        return p.failure();
    return expand((*p)->SearchEmail(address));
}

Result<QString> TKvActLink::LoadContact(const QString &contactId, const QString &fieldId)
{
    auto p = proxy();
    if (!p)
        return p.failure();
    return (*p)->LoadContact(contactId, fieldId);
}

Result<bool> TKvActLink::UpdateContact(const QString &contactId, const QString &fieldId, const QString &value)
{
    auto p = proxy();
    if (!p)
        return p.failure();
    auto written = (*p)->UpdateContact(contactId, fieldId, value);
    if (!written)
        return written.failure();
    // A refused write is reported as false with the field and value in the text, unlike a failed
    // call, which is returned as an error.
    if (!*written) {
        m_errorMessage = QStringLiteral("Unable to update field %1 to value %2").arg(fieldId, value);
        return false;
    }
    m_errorMessage.clear();
    return true;
}

} // namespace kv::cmlinks::act
