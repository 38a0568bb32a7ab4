#pragma once
// The client's composer: IMessageComposer over the composer window, with
// the logged-in user, the post-office and links folders of the settings,
// the inquiry rules' link records and the tagged hot tips. The inquiry
// window's suspended message is kept here until it is shown again or given up.
#include <compose/messagecomposer.h>
#include <compose/emailcomposer.h>

#include <fs/storedpath.h>

#include <functional>
#include <memory>
#include <optional>

namespace kv::maindata {
class TMainData;
}
namespace kv::inquiry {
class TdmFrameworkEvents;
}
namespace kv::launch {
class Launcher;
}

namespace kv::mail {

struct ClientComposerServices {
    maindata::TMainData *mainData = nullptr;      // required, logged in
    prompt::Prompter *prompter = nullptr;         // required
    launch::Launcher *launcher = nullptr;         // opens attachments; may be empty
    fs::StoredPathMapper pathMapper;              // the installation's rules for stored folders
    // The inquiry rules (link records, link kinds, priorities); may answer null.
    std::function<inquiry::TdmFrameworkEvents *()> rules;
    // The recipient look-up: the user picked (OPERID); none: no look-up buttons.
    std::function<std::optional<QString>(QWidget *parent)> pickUser;
    QString programVersion;
};

// The composer's services from the client's (the folders of the settings).
ComposerServices composerServices(const ClientComposerServices &client);

struct ViewProxyServices;
class IMessageComposer;
// The viewer proxy's services from the client's; `composer` answers reply and forward.
ViewProxyServices viewProxyServices(const ClientComposerServices &client, IMessageComposer *composer);

class ClientMessageComposer : public IMessageComposer {
public:
    explicit ClientMessageComposer(ClientComposerServices services);
    ~ClientMessageComposer() override;

    ComposeResult Compose(const ComposeRequest &request) override;
    QString SendTemplate(int templateId, const QString &to, const QString &subject,
                         const std::shared_ptr<data::IINQUIRY> &inquiry) override;

    // The inquiry window's E-mail command: a suspended message is shown again
    // when `resume` is set (else a new one replaces it); suspending is offered.
    ComposeResult ComposeForInquiry(const ComposeRequest &request, bool resume);
    // Gives the suspended message up.
    void DiscardSuspended();
    bool hasSuspended() const { return m_suspended != nullptr; }
    const ClientComposerServices &clientServices() const { return m_services; }

    // Called with every composer window right before it shows (tests drive it from here).
    std::function<void(class TEmailFrm &)> shown;

private:
    std::unique_ptr<EmailComposer> makeModel(const ComposeRequest &request);
    ComposeResult show(EmailComposer &model, const ComposeRequest &request, bool suspendable);

    ClientComposerServices m_services;
    std::unique_ptr<EmailComposer> m_suspended;
};

} // namespace kv::mail
