/*
 * Presents a link object in another process as if it were local, by sending each call over one
 * LinkChannel. Control starts at RemoteLink::open, which takes over the channel, learns which
 * interfaces the server object answers for and hands back a finished reference. Callers then reach
 * the interfaces through QueryInterface. The session-indexed interfaces sit in a second class that
 * borrows the same channel, so both sets of calls share one connection and end with it.
 */
#pragma once

#include "linkchannel.h"

#include <contract/linkinterfaces.h>

#include <QSet>

#include <memory>

namespace kv::cmlinks {

// The session-indexed twins of a remote link (their Login returns a session
// index, so they cannot share a class with the plain interfaces).
class RemoteLinkSessions final
    : public LinkObject<IOrvContactManagerSessions, IOrvContactEmailSearchSessions, IOrvContactActivitySessions,
                        IOrvContactManagerDatabaseSessions, IOrvSecondaryContactsSessions> {
public:
    // Keeps only a reference, so the channel must outlive this object.
    explicit RemoteLinkSessions(LinkChannel &channel) : m_channel(channel) {}

    // The number returned is the session index that the other methods of this class take as their
    // first argument; RemoteLink::Login returns a plain yes or no instead.
    Result<int> Login(const QString &user, const QString &password) override;
    Result<bool> Logout(int sessionIndex) override;
    Result<QString> ErrorResultString(int sessionIndex) override;
    Result<StringsRef> GetFieldList(int sessionIndex) override;
    Result<StringsRef> GetSearchResultFields(int sessionIndex) override;
    Result<StringsRef> GetSearchableFields(int sessionIndex) override;
    Result<StringsRef> GetSearchMethods(int sessionIndex) override;
    Result<StringsRef> SearchContacts(int sessionIndex, int fieldIndex, int methodIndex, const QString &value) override;
    Result<QString> LoadContact(int sessionIndex, const QString &contactId, const QString &fieldId) override;
    Result<bool> UpdateContact(int sessionIndex, const QString &contactId, const QString &fieldId,
                               const QString &value) override;
    Result<QString> KVConnect(int sessionIndex, LinkWord first, LinkWord second) override;
    Result<StringsRef> SearchEmailAddress(int sessionIndex, const QString &address) override;
    // The contact id comes before the activity id here, the reverse of RemoteLink::PutActivity.
    // Both are strings, so a swapped pair compiles without complaint.
    Result<QString> PutActivity(int sessionIndex, const QString &contactId, const QString &activityId, bool isFinished,
                                const QString &activityNotepad, const QString &company, const QString &reference,
                                const QString &description) override;
    Result<StringsRef> GetDatabaseList(int sessionIndex) override;
    Result<bool> SelectDatabase(int sessionIndex, const QString &path) override;
    Result<bool> SelectDatabaseByIndex(int sessionIndex, int index) override;
    Result<StringsRef> GetSecondaryContacts(int sessionIndex, const QString &contactId) override;

private:
    LinkChannel &m_channel;
};

// A link object that lives in a link server's process: every call goes over
// the connection and comes back with the server object's result or error.
// It answers for the interfaces the server object answers for, no more.
// Releasing it closes the connection, and the server releases its object.
class RemoteLink final
    : public LinkObject<IOrvContactManager, IOrvContactEmailSearch, IOrvModuleInfo, IOrvModuleConfiguration,
                        IOrvContactManagerDatabase, IOrvSecondaryContacts, IOrvContactActivity, IOrvContactFieldPrompt,
                        IOrvAlternateContacts, IOrvContactMultiLevel> {
public:
    // Asks the server which interfaces its object answers for.
    static Result<LinkRef> open(std::unique_ptr<LinkChannel> channel);

    // The class inherits every plain interface, whatever the server supports, so a C++ cast would
    // succeed even for one the server object lacks. Callers have to ask here to learn what can
    // really be used.
    void *QueryInterface(const QUuid &iid) override;

    // The result has two layers: an error means the call failed, while a value of false means it
    // went through and the login was refused.
    Result<bool> Login(const QString &user, const QString &password) override;
    Result<bool> Logout() override;
    Result<QString> ErrorResultString() override;
    Result<StringsRef> GetFieldList() override;
    Result<StringsRef> GetSearchResultFields() override;
    Result<StringsRef> GetSearchableFields() override;
    Result<StringsRef> GetSearchMethods() override;
    Result<StringsRef> SearchContacts(int fieldIndex, int methodIndex, const QString &value) override;
    Result<QString> LoadContact(const QString &contactId, const QString &fieldId) override;
    Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) override;
    Result<QString> KVConnect(LinkWord first, LinkWord second) override;
    // The only interface call here that yields a LinkRef, a further link object, instead of a
    // flag, a text or a list.
    Result<LinkRef> Get_ConversionList(LinkWord first, LinkWord second) override;

    Result<StringsRef> SearchEmailAddress(const QString &address) override;

    Result<QString> Get_ModuleVersion() override;
    Result<QString> Get_ModuleName() override;
    Result<QString> Get_ModuleUpdateUrl() override;
    Result<QString> Get_ModuleDescription() override;

    Result<QString> Get_ModuleDataKey() override;
    Result<bool> SetModuleConfiguration(const QString &config) override;

    Result<StringsRef> GetDatabaseList() override;
    Result<bool> SelectDatabase(const QString &path) override;
    Result<bool> SelectDatabaseByIndex(int index) override;

    Result<StringsRef> GetSecondaryContacts(const QString &contactId) override;
    Result<QString> PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                const QString &activityNotepad, const QString &company, const QString &reference,
                                const QString &description) override;
    Result<QString> GetFieldPrompt(const QString &fieldId) override;

    Result<bool> IsAlternateMapping(const QString &fieldName) override;
    Result<StringsRef> GetAltResultFields() override;
    Result<StringsRef> GetLinkedAltList(const QString &value) override;
    Result<bool> CheckContactField(const QString &contactId, const QString &fieldId) override;

private:
    // Private, so that objects come only from open(), after the set of answered interfaces is
    // known.
    RemoteLink(std::unique_ptr<LinkChannel> channel, QSet<QUuid> answered);

    // Owned here and declared before m_sessions: members are destroyed in reverse order, so the
    // channel is still alive while m_sessions goes.
    std::unique_ptr<LinkChannel> m_channel;
    // The interface ids the server object answers for, handed over once at construction.
    QSet<QUuid> m_answered;
    RemoteLinkSessions m_sessions;
};

} // namespace kv::cmlinks
