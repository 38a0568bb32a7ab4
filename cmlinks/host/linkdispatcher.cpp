/*
 * Turns a request into a call on a link object and hands back the reply. The constructor fills a
 * table of contract methods, and dispatch finds the entry by interface id and method name
 * together. A caller can also ask which of the remotable interfaces an object answers to.
 */
#include "linkdispatcher.h"

namespace kv::cmlinks {

// These are the interfaces that dispatch can report to a caller. A new one needs its id here to be
// reported and its methods added in the constructor to be callable.
QList<QUuid> remotableInterfaces()
{
    return {IOrvContactManager::iid(),
            IOrvContactEmailSearch::iid(),
            IOrvModuleInfo::iid(),
            IOrvModuleConfiguration::iid(),
            IOrvContactManagerDatabase::iid(),
            IOrvSecondaryContacts::iid(),
            IOrvContactActivity::iid(),
            IOrvContactFieldPrompt::iid(),
            IOrvAlternateContacts::iid(),
            IOrvContactMultiLevel::iid(),
            IOrvContactManagerSessions::iid(),
            IOrvContactEmailSearchSessions::iid(),
            IOrvContactActivitySessions::iid(),
            IOrvContactManagerDatabaseSessions::iid(),
            IOrvSecondaryContactsSessions::iid()};
}

LinkDispatcher::LinkDispatcher()
{
    using CM = IOrvContactManager;
    // The text is what callers send as the method name, so it must match theirs exactly, including
    // case.
    add("Login", &CM::Login);
    add("Logout", &CM::Logout);
    add("ErrorResultString", &CM::ErrorResultString);
    add("GetFieldList", &CM::GetFieldList);
    add("GetSearchResultFields", &CM::GetSearchResultFields);
    add("GetSearchableFields", &CM::GetSearchableFields);
    add("GetSearchMethods", &CM::GetSearchMethods);
    add("SearchContacts", &CM::SearchContacts);
    add("LoadContact", &CM::LoadContact);
    add("UpdateContact", &CM::UpdateContact);
    add("KVConnect", &CM::KVConnect);
    add("Get_ConversionList", &CM::Get_ConversionList);

    add("SearchEmailAddress", &IOrvContactEmailSearch::SearchEmailAddress);

    add("Get_ModuleVersion", &IOrvModuleInfo::Get_ModuleVersion);
    add("Get_ModuleName", &IOrvModuleInfo::Get_ModuleName);
    add("Get_ModuleUpdateUrl", &IOrvModuleInfo::Get_ModuleUpdateUrl);
    add("Get_ModuleDescription", &IOrvModuleInfo::Get_ModuleDescription);

    add("Get_ModuleDataKey", &IOrvModuleConfiguration::Get_ModuleDataKey);
    add("SetModuleConfiguration", &IOrvModuleConfiguration::SetModuleConfiguration);

    add("GetDatabaseList", &IOrvContactManagerDatabase::GetDatabaseList);
    add("SelectDatabase", &IOrvContactManagerDatabase::SelectDatabase);
    add("SelectDatabaseByIndex", &IOrvContactManagerDatabase::SelectDatabaseByIndex);

    add("GetSecondaryContacts", &IOrvSecondaryContacts::GetSecondaryContacts);
    add("PutActivity", &IOrvContactActivity::PutActivity);
    add("GetFieldPrompt", &IOrvContactFieldPrompt::GetFieldPrompt);

    add("IsAlternateMapping", &IOrvAlternateContacts::IsAlternateMapping);
    add("GetAltResultFields", &IOrvAlternateContacts::GetAltResultFields);
    add("GetLinkedAltList", &IOrvAlternateContacts::GetLinkedAltList);
    add("CheckContactField", &IOrvContactMultiLevel::CheckContactField);

    using CMS = IOrvContactManagerSessions;
    // The names repeat those above, but look-up includes the interface id, so each twin has its
    // own entry. The signatures differ: Logout takes a session index here and nothing above, and
    // Login gives an int instead of a bool.
    add("Login", &CMS::Login);
    add("Logout", &CMS::Logout);
    add("ErrorResultString", &CMS::ErrorResultString);
    add("GetFieldList", &CMS::GetFieldList);
    add("GetSearchResultFields", &CMS::GetSearchResultFields);
    add("GetSearchableFields", &CMS::GetSearchableFields);
    add("GetSearchMethods", &CMS::GetSearchMethods);
    add("SearchContacts", &CMS::SearchContacts);
    add("LoadContact", &CMS::LoadContact);
    add("UpdateContact", &CMS::UpdateContact);
    add("KVConnect", &CMS::KVConnect);
    add("SearchEmailAddress", &IOrvContactEmailSearchSessions::SearchEmailAddress);
    add("PutActivity", &IOrvContactActivitySessions::PutActivity);
    add("GetDatabaseList", &IOrvContactManagerDatabaseSessions::GetDatabaseList);
    add("SelectDatabase", &IOrvContactManagerDatabaseSessions::SelectDatabase);
    add("SelectDatabaseByIndex", &IOrvContactManagerDatabaseSessions::SelectDatabaseByIndex);
    add("GetSecondaryContacts", &IOrvSecondaryContactsSessions::GetSecondaryContacts);
}

wire::Reply LinkDispatcher::dispatch(IOrvUnknown &object, const wire::Request &request) const
{
    // An empty interface id marks a question about the object as a whole; contract calls carry the
    // id of their interface.
    if (request.interfaceId.isEmpty() && request.method == wire::queryInterfacesMethod()) {
        QStringList answered;
        // The answer keeps the order of the list. An object that has none of these interfaces
        // gives an empty list, which is still a success.
        for (const QUuid &iid : remotableInterfaces()) {
            if (object.QueryInterface(iid))
                answered << iid.toString();
        }
        return wire::Reply{true, answered, QString(), 0};
    }
    // The key is the id text, a dot and the name, as in {id}.Login, compared byte for byte.
    const auto call = m_calls.constFind(request.interfaceId + '.' + request.method);
    // An unknown interface or method gives an InvalidInput failure as the reply, and the object is
    // not called.
    if (call == m_calls.constEnd())
        return wire::failure(QStringLiteral("The link contract has no method %1.").arg(QString::fromLatin1(request.method)),
                             ErrorKind::InvalidInput);
    return (*call)(object, request.arguments);
}

} // namespace kv::cmlinks
