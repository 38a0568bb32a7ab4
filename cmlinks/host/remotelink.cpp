/*
 * Stands in for a link object that lives in a server process: each contract method sends its
 * interface id, name and arguments over the channel and returns the answer as its own Result.
 * RemoteLink::open() first asks which interfaces the server's object answers for, and
 * QueryInterface() later decides from that set without another call. RemoteLink owns the channel,
 * and its RemoteLinkSessions member uses the same one for the session-indexed methods. Ids, names
 * and argument order must match the declarations from which LinkDispatcher builds its table.
 */
#include "remotelink.h"

namespace kv::cmlinks {

namespace {

const QUuid kCM = IOrvContactManager::iid();
// Both interfaces have a Login and a Logout. The dispatcher's key joins id and name, so the id
// alone decides which of the two is called.
const QUuid kSessions = IOrvContactManagerSessions::iid();

} // namespace

// --- the session-indexed twins ---------------------------------------------

Result<int> RemoteLinkSessions::Login(const QString &user, const QString &password)
{
    // The type argument decides how the reply value is read, so it must be the declared result: an
    // int here, but a bool in RemoteLink::Login().
    return m_channel.invoke<int>(kSessions, "Login", user, password);
}
Result<bool> RemoteLinkSessions::Logout(int sessionIndex)
{
    // The session index travels as an ordinary first argument and is not checked on this side.
    return m_channel.invoke<bool>(kSessions, "Logout", sessionIndex);
}
Result<QString> RemoteLinkSessions::ErrorResultString(int sessionIndex)
{
    return m_channel.invoke<QString>(kSessions, "ErrorResultString", sessionIndex);
}
Result<StringsRef> RemoteLinkSessions::GetFieldList(int sessionIndex)
{
    // A successful Result can still hold a null list, because the wire keeps "no list" apart from
    // an empty one. Callers must test the reference as well as the Result.
    return m_channel.invoke<StringsRef>(kSessions, "GetFieldList", sessionIndex);
}
Result<StringsRef> RemoteLinkSessions::GetSearchResultFields(int sessionIndex)
{
    return m_channel.invoke<StringsRef>(kSessions, "GetSearchResultFields", sessionIndex);
}
Result<StringsRef> RemoteLinkSessions::GetSearchableFields(int sessionIndex)
{
    return m_channel.invoke<StringsRef>(kSessions, "GetSearchableFields", sessionIndex);
}
Result<StringsRef> RemoteLinkSessions::GetSearchMethods(int sessionIndex)
{
    return m_channel.invoke<StringsRef>(kSessions, "GetSearchMethods", sessionIndex);
}
Result<StringsRef> RemoteLinkSessions::SearchContacts(int sessionIndex, int fieldIndex, int methodIndex,
                                                      const QString &value)
{
    // Three integers come first, and the dispatcher checks only how many arguments there are.
    // SearchContacts(2, 0, 1, "abc") sends four values, and with 0 and 1 swapped it would pass
    // just as well and search differently.
    return m_channel.invoke<StringsRef>(kSessions, "SearchContacts", sessionIndex, fieldIndex, methodIndex, value);
}
Result<QString> RemoteLinkSessions::LoadContact(int sessionIndex, const QString &contactId, const QString &fieldId)
{
    return m_channel.invoke<QString>(kSessions, "LoadContact", sessionIndex, contactId, fieldId);
}
Result<bool> RemoteLinkSessions::UpdateContact(int sessionIndex, const QString &contactId, const QString &fieldId,
                                               const QString &value)
{
    return m_channel.invoke<bool>(kSessions, "UpdateContact", sessionIndex, contactId, fieldId, value);
}
Result<QString> RemoteLinkSessions::KVConnect(int sessionIndex, LinkWord first, LinkWord second)
{
    // The words cross as plain 64-bit numbers; nothing they may refer to in the caller's process
    // goes with them.
    return m_channel.invoke<QString>(kSessions, "KVConnect", sessionIndex, first, second);
}
Result<StringsRef> RemoteLinkSessions::SearchEmailAddress(int sessionIndex, const QString &address)
{
    // This method belongs to an interface of its own, so it must go out under that id and not
    // under kSessions.
    return m_channel.invoke<StringsRef>(IOrvContactEmailSearchSessions::iid(), "SearchEmailAddress", sessionIndex,
                                        address);
}
Result<QString> RemoteLinkSessions::PutActivity(int sessionIndex, const QString &contactId, const QString &activityId,
                                                bool isFinished, const QString &activityNotepad,
                                                const QString &company, const QString &reference,
                                                const QString &description)
{
    // Here contactId comes before activityId, while RemoteLink::PutActivity() has them the other
    // way round. Both are texts, so a mix-up would compile and pass the count check.
    return m_channel.invoke<QString>(IOrvContactActivitySessions::iid(), "PutActivity", sessionIndex, contactId,
                                     activityId, isFinished, activityNotepad, company, reference, description);
}
Result<StringsRef> RemoteLinkSessions::GetDatabaseList(int sessionIndex)
{
    return m_channel.invoke<StringsRef>(IOrvContactManagerDatabaseSessions::iid(), "GetDatabaseList", sessionIndex);
}
Result<bool> RemoteLinkSessions::SelectDatabase(int sessionIndex, const QString &path)
{
    return m_channel.invoke<bool>(IOrvContactManagerDatabaseSessions::iid(), "SelectDatabase", sessionIndex, path);
}
Result<bool> RemoteLinkSessions::SelectDatabaseByIndex(int sessionIndex, int index)
{
    // The session comes first: SelectDatabaseByIndex(1, 3) picks database index 3 for session
    // index 1.
    return m_channel.invoke<bool>(IOrvContactManagerDatabaseSessions::iid(), "SelectDatabaseByIndex", sessionIndex,
                                  index);
}
Result<StringsRef> RemoteLinkSessions::GetSecondaryContacts(int sessionIndex, const QString &contactId)
{
    return m_channel.invoke<StringsRef>(IOrvSecondaryContactsSessions::iid(), "GetSecondaryContacts", sessionIndex,
                                        contactId);
}

// --- the link object -------------------------------------------------------

Result<LinkRef> RemoteLink::open(std::unique_ptr<LinkChannel> channel)
{
    // The empty interface id addresses the object itself. This is the first call on the
    // connection, so it also shows whether the server could make its object.
    auto reply = channel->call(wire::Request{QByteArray(), wire::queryInterfacesMethod(), {}});
    // No reply at all is a failure of the channel, while a reply that is not ok carries the
    // server's own error. Both keep their kind, since connectLinkServer() tries a second time only
    // for Io.
    if (!reply)
        return reply.failure();
    if (!reply->ok)
        return Error{reply->error, ErrorKind(reply->errorKind)};
    QSet<QUuid> answered;
    for (const QString &iid : reply->value.toStringList())
        answered.insert(QUuid::fromString(iid));
    // The channel is moved only now, as the query above still needed it.
    return LinkRef(new RemoteLink(std::move(channel), std::move(answered)));
}

// m_sessions is built from *m_channel, so m_channel must be declared before it in the class.
RemoteLink::RemoteLink(std::unique_ptr<LinkChannel> channel, QSet<QUuid> answered)
    : m_channel(std::move(channel)), m_answered(std::move(answered)), m_sessions(*m_channel)
{
}

void *RemoteLink::QueryInterface(const QUuid &iid)
{
    // This class implements the methods whether or not the server's object does. Without this test
    // a caller would be handed an interface whose calls can only fail.
    if (!m_answered.contains(iid))
        return nullptr;
    // The session-indexed methods sit in a separate object, so an id that is not found here is
    // looked up there.
    if (void *own = LinkObject::QueryInterface(iid))
        return own;
    return m_sessions.QueryInterface(iid); // the session-indexed twins
}

Result<bool> RemoteLink::Login(const QString &user, const QString &password)
{
    // A false value is the object's own answer, while a failed Result means that the call brought
    // back an error. Callers need to tell the two apart.
    return m_channel->invoke<bool>(kCM, "Login", user, password);
}
Result<bool> RemoteLink::Logout() { return m_channel->invoke<bool>(kCM, "Logout"); }
Result<QString> RemoteLink::ErrorResultString() { return m_channel->invoke<QString>(kCM, "ErrorResultString"); }
Result<StringsRef> RemoteLink::GetFieldList() { return m_channel->invoke<StringsRef>(kCM, "GetFieldList"); }
Result<StringsRef> RemoteLink::GetSearchResultFields()
{
    return m_channel->invoke<StringsRef>(kCM, "GetSearchResultFields");
}
Result<StringsRef> RemoteLink::GetSearchableFields()
{
    return m_channel->invoke<StringsRef>(kCM, "GetSearchableFields");
}
Result<StringsRef> RemoteLink::GetSearchMethods() { return m_channel->invoke<StringsRef>(kCM, "GetSearchMethods"); }
Result<StringsRef> RemoteLink::SearchContacts(int fieldIndex, int methodIndex, const QString &value)
{
    // Sent under kCM with three arguments. Under kSessions the same list would be refused, as the
    // method there declares four.
    return m_channel->invoke<StringsRef>(kCM, "SearchContacts", fieldIndex, methodIndex, value);
}
Result<QString> RemoteLink::LoadContact(const QString &contactId, const QString &fieldId)
{
    return m_channel->invoke<QString>(kCM, "LoadContact", contactId, fieldId);
}
Result<bool> RemoteLink::UpdateContact(const QString &contactId, const QString &fieldId, const QString &value)
{
    // All three arguments are texts, so only their order tells the contact, the field and the new
    // value apart.
    return m_channel->invoke<bool>(kCM, "UpdateContact", contactId, fieldId, value);
}
Result<QString> RemoteLink::KVConnect(LinkWord first, LinkWord second)
{
    return m_channel->invoke<QString>(kCM, "KVConnect", first, second);
}
Result<LinkRef> RemoteLink::Get_ConversionList(LinkWord first, LinkWord second)
{
    // The call is made, but a success holds a null LinkRef, because the wire carries no objects.
    // Callers must test it before use.
    return m_channel->invoke<LinkRef>(kCM, "Get_ConversionList", first, second);
}

Result<StringsRef> RemoteLink::SearchEmailAddress(const QString &address)
{
    return m_channel->invoke<StringsRef>(IOrvContactEmailSearch::iid(), "SearchEmailAddress", address);
}

Result<QString> RemoteLink::Get_ModuleVersion()
{
    // The answer describes the module in the server process. It is not kept here, so each call
    // asks again.
    return m_channel->invoke<QString>(IOrvModuleInfo::iid(), "Get_ModuleVersion");
}
Result<QString> RemoteLink::Get_ModuleName() { return m_channel->invoke<QString>(IOrvModuleInfo::iid(), "Get_ModuleName"); }
Result<QString> RemoteLink::Get_ModuleUpdateUrl()
{
    return m_channel->invoke<QString>(IOrvModuleInfo::iid(), "Get_ModuleUpdateUrl");
}
Result<QString> RemoteLink::Get_ModuleDescription()
{
    return m_channel->invoke<QString>(IOrvModuleInfo::iid(), "Get_ModuleDescription");
}

Result<QString> RemoteLink::Get_ModuleDataKey()
{
    return m_channel->invoke<QString>(IOrvModuleConfiguration::iid(), "Get_ModuleDataKey");
}
Result<bool> RemoteLink::SetModuleConfiguration(const QString &config)
{
    // The text is passed on unread; judging it is left to the server's object.
    return m_channel->invoke<bool>(IOrvModuleConfiguration::iid(), "SetModuleConfiguration", config);
}

Result<StringsRef> RemoteLink::GetDatabaseList()
{
    return m_channel->invoke<StringsRef>(IOrvContactManagerDatabase::iid(), "GetDatabaseList");
}
Result<bool> RemoteLink::SelectDatabase(const QString &path)
{
    return m_channel->invoke<bool>(IOrvContactManagerDatabase::iid(), "SelectDatabase", path);
}
Result<bool> RemoteLink::SelectDatabaseByIndex(int index)
{
    // The index is sent as given, with no check against GetDatabaseList() on this side.
    return m_channel->invoke<bool>(IOrvContactManagerDatabase::iid(), "SelectDatabaseByIndex", index);
}

Result<StringsRef> RemoteLink::GetSecondaryContacts(const QString &contactId)
{
    return m_channel->invoke<StringsRef>(IOrvSecondaryContacts::iid(), "GetSecondaryContacts", contactId);
}
Result<QString> RemoteLink::PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                        const QString &activityNotepad, const QString &company,
                                        const QString &reference, const QString &description)
{
    // The activity comes before the contact here, unlike in the session-indexed method.
    return m_channel->invoke<QString>(IOrvContactActivity::iid(), "PutActivity", activityId, contactId, isFinished,
                                      activityNotepad, company, reference, description);
}
Result<QString> RemoteLink::GetFieldPrompt(const QString &fieldId)
{
    // If the server's object lacks this interface, the dispatcher answers with an error, which
    // arrives here as a failed Result.
    return m_channel->invoke<QString>(IOrvContactFieldPrompt::iid(), "GetFieldPrompt", fieldId);
}

Result<bool> RemoteLink::IsAlternateMapping(const QString &fieldName)
{
    // This method and the next two share one interface, so the server's object supports all three
    // or none.
    return m_channel->invoke<bool>(IOrvAlternateContacts::iid(), "IsAlternateMapping", fieldName);
}
Result<StringsRef> RemoteLink::GetAltResultFields()
{
    return m_channel->invoke<StringsRef>(IOrvAlternateContacts::iid(), "GetAltResultFields");
}
Result<StringsRef> RemoteLink::GetLinkedAltList(const QString &value)
{
    return m_channel->invoke<StringsRef>(IOrvAlternateContacts::iid(), "GetLinkedAltList", value);
}
Result<bool> RemoteLink::CheckContactField(const QString &contactId, const QString &fieldId)
{
    // CheckContactField has its own interface id, apart from the alternate contact methods above,
    // so a server may offer either one without the other.
    return m_channel->invoke<bool>(IOrvContactMultiLevel::iid(), "CheckContactField", contactId, fieldId);
}

} // namespace kv::cmlinks
