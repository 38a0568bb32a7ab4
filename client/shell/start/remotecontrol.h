#pragma once

// The client's remote-control object: other programs of the workstation (a
// linked contact manager, a script, the KvRemote caller) ask the running
// client to open the new-inquiry window for one of their contacts. The object
// is a service on a local socket in the user's runtime folder; only programs
// of the same user are heard. Its calls are framed messages whose code is the
// dispatch id of the call and whose answer is the call's status code.

#include <prompter/prompter.h>

#include <ipc/frame.h>

#include <core/result.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kv::ipc {
class MessageServer;
}

namespace kv::client {

namespace remote {
inline QString coClassId() { return QStringLiteral("{15AF0949-ED5E-4C65-BC50-B6322B77B9A8}"); }
inline QString interfaceId() { return QStringLiteral("{BFF4D124-3A62-4B95-8A55-A72E0BB8CDE7}"); }
inline QString libraryId() { return QStringLiteral("{5BA6C22B-65C9-4AE3-A874-53A867682E52}"); }

// Dispatch ids of IQuenlixKelvaroRemoteControl, and the client's own request
// that a second start sends to the first.
enum Call : quint32 { NewInquiry = 1, NewInquiryTeleMagic = 2, Raise = 100 };

// Status codes of the calls (0 = success).
enum Status : qint64 {
    Success = 0,
    NotInitialized = 1,    // the client is still loading
    MainFormUnassigned = 2,
    EmptyContactId = 3,
    Failed = 4,            // another error; its text is in the client's trace
    UnknownCall = 5,
};
QString statusText(qint64 status);

// The socket of the running client of this user.
QString socketPath();
} // namespace remote

// What the remote-control object needs of the running client.
struct RemoteControlTarget {
    std::function<bool()> loading;          // the application is still creating its windows
    std::function<bool()> mainFormExists;
    std::function<bool()> mainFormCreating; // the main window's start-up has not finished
    std::function<void(const QByteArray &)> newInquiryForContact;
    std::function<void()> raise;
    std::function<void(const QString &)> trace;
    prompt::Prompter *prompter = nullptr;
};

// TQuenlixKelvaroRemoteControl: one call, as the automation object runs it.
class TQuenlixKelvaroRemoteControl {
public:
    explicit TQuenlixKelvaroRemoteControl(RemoteControlTarget &target) : m_target(target) {}
    // Creation of the object: refused with the initialisation message while
    // the client is loading. The message is shown after the refusal went out,
    // so the calling program is not kept waiting on the box.
    bool Initialize();
    qint64 NewInquiry(const QString &contactId);
    qint64 NewInquiryTeleMagic(const QString &contactId, quint8 contactLevel);

    static QString notInitializedText();

private:
    RemoteControlTarget &m_target;
};

class RemoteControlService : public QObject {
    Q_OBJECT
public:
    explicit RemoteControlService(RemoteControlTarget target, QObject *parent = nullptr);
    ~RemoteControlService() override;

    // Publishes the object (at program load). `path` empty: remote::socketPath().
    Result<void> listen(const QString &path = {});
    qint64 handle(const ipc::Message &message);

private:
    RemoteControlTarget m_target;
    std::unique_ptr<ipc::MessageServer> m_server;
};

// The caller's side: sends one call to the running client.
struct RemoteCallResult {
    bool reached = false; // false: no client is running
    qint64 status = remote::Failed;
};
Result<RemoteCallResult> callRemoteControl(remote::Call call, const QString &contactId, quint8 level = 0,
                                           const QString &path = {}, int timeoutMs = 30000);

} // namespace kv::client
