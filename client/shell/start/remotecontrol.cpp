/*
 * Lets other programs ask the running client to open an inquiry, and holds the caller's side that
 * sends such a request. A message reaches handle(), which deals with a raise request itself and
 * otherwise builds a short-lived object that must pass Initialize() before it runs the call. The
 * outcome travels back as a status number, which statusText() turns into words. Both sides fall
 * back on the same socketPath(), so a caller without a path finds a service started without one.
 */
#include "remotecontrol.h"

#include "instanceguard.h"

#include <ipc/messageclient.h>
#include <ipc/messageserver.h>

#include <QDir>
#include <QTimer>

namespace kv::client {

// Failed has no case of its own: it shares the default text with any number that is not in the
// list.
QString remote::statusText(qint64 status)
{
    switch (status) {
    case Success:
        return QStringLiteral("Success");
    case NotInitialized:
        return TQuenlixKelvaroRemoteControl::notInitializedText();
    case MainFormUnassigned:
        return QStringLiteral("MainForm is unassigned");
    case EmptyContactId:
        return QStringLiteral("ContactID is an empty string");
    case UnknownCall:
        return QStringLiteral("Unknown remote-control call");
    default:
        return QStringLiteral("The request failed in Quenlix Kelvaro");
    }
}

QString remote::socketPath()
{
    return QDir(SingleInstanceLock::runtimeFolder()).filePath(QStringLiteral("kelvaro-remote-") + coClassId());
}

QString TQuenlixKelvaroRemoteControl::notInitializedText()
{
    // The text as the product has always shown it, spelling included.
    return QStringLiteral("Quenlix Kelvaro cannot use the remote control feature because it has not finished initializaiton.");
}

bool TQuenlixKelvaroRemoteControl::Initialize()
{
    // A target without a loading callback counts as loaded.
    if (!(m_target.loading && m_target.loading()))
        return true;
    // The lambda copies the prompter pointer instead of capturing this, because handle() keeps the
    // object on its stack and it is gone when the timer fires.
    if (prompt::Prompter *prompter = m_target.prompter)
        QTimer::singleShot(0, [prompter] { prompter->error(QStringLiteral("Quenlix Kelvaro"), notInitializedText()); });
    return false;
}

qint64 TQuenlixKelvaroRemoteControl::NewInquiry(const QString &contactId)
{
    // Every failure goes back to the caller as the call's status; nothing is shown here.
    try {
        // The order decides the status: an empty id sent while there is no main window yields
        // MainFormUnassigned, not EmptyContactId.
        if (!(m_target.mainFormExists && m_target.mainFormExists()))
            return remote::MainFormUnassigned;
        if (contactId.isEmpty())
            return remote::EmptyContactId;
        if (m_target.mainFormCreating && m_target.mainFormCreating())
            return remote::Success;
        if (m_target.newInquiryForContact)
            m_target.newInquiryForContact(contactId.toLatin1());
        return remote::Success;
    } catch (const std::exception &e) {
        if (m_target.trace)
            m_target.trace(QStringLiteral("Remote control: ") + QString::fromUtf8(e.what()));
        return remote::Failed;
    }
}

qint64 TQuenlixKelvaroRemoteControl::NewInquiryTeleMagic(const QString &contactId, quint8)
{
    return NewInquiry(contactId); // the level is accepted for the contact manager and not used
}

RemoteControlService::RemoteControlService(RemoteControlTarget target, QObject *parent)
    : QObject(parent), m_target(std::move(target))
{
}

// Defined here because the header only forward-declares MessageServer, and the unique_ptr needs
// the complete type to delete it.
RemoteControlService::~RemoteControlService() = default;

Result<void> RemoteControlService::listen(const QString &path)
{
    m_server = std::make_unique<ipc::MessageServer>([this](const ipc::Message &m, const ipc::PeerCredentials &) { return handle(m); });
    return m_server->listen(path.isEmpty() ? remote::socketPath() : path);
}

qint64 RemoteControlService::handle(const ipc::Message &message)
{
    if (message.code == remote::Raise) {
        // Queued so the answer does not wait for the window; with this as context, a pending raise
        // is dropped when the service is destroyed.
        if (m_target.raise)
            QTimer::singleShot(0, this, [this] { m_target.raise(); });
        return remote::Success;
    }
    // Checked before the object is built, so an unknown code gets UnknownCall even while the
    // client is loading.
    if (message.code != remote::NewInquiry && message.code != remote::NewInquiryTeleMagic)
        return remote::UnknownCall;
    // Every request creates a new object, as the class factory did.
    TQuenlixKelvaroRemoteControl object(m_target);
    if (!object.Initialize())
        return remote::NotInitialized;
    if (message.code == remote::NewInquiryTeleMagic)
        return object.NewInquiryTeleMagic(message.text, quint8(message.wParam));
    return object.NewInquiry(message.text);
}

Result<RemoteCallResult> callRemoteControl(remote::Call call, const QString &contactId, quint8 level, const QString &path,
                                           int timeoutMs)
{
    auto sent = ipc::sendMessage(path.isEmpty() ? remote::socketPath() : path, {quint32(call), level, contactId}, timeoutMs);
    if (!sent)
        return sent.failure();
    // The result is read only after delivery; otherwise the status stays Failed.
    return RemoteCallResult{sent->delivered(), sent->delivered() ? sent->result : qint64(remote::Failed)};
}

} // namespace kv::client
