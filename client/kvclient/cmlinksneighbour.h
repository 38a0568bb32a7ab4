#pragma once

#include <client/shell/start/neighbours.h>

#include <linkclient/cmlinks.h>

#include <memory>

namespace kv::cmlinks {
class LinkObjectFactory;
}
namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}
namespace kv::registry {
class Registry;
}

namespace kv::client {

// The client's contact-manager link: TCMLinks over the main data module's
// settings and connection, behind the start-up's ICMLinks.
class TCMLinksNeighbour final : public ICMLinks {
public:
    struct Parts {
        maindata::TMainData *mainData = nullptr;         // required
        const registry::Registry *registry = nullptr;    // may be empty: then no outside link modules
        prompt::Prompter *prompter = nullptr;
        launch::Launcher *launcher = nullptr;
        std::function<void()> terminate;
    };
    // Creation may raise (registry faults) or end in the terminating state
    // (no usable contact-manager code: the link wizard was started).
    explicit TCMLinksNeighbour(Parts parts);
    ~TCMLinksNeighbour() override;

    void Initialize() override { m_links->Initialize(); }
    void Login(const QString &userId, const QString &password) override { m_links->Login(userId, password); }
    QString LinkTypeName() const override { return m_links->CMLinkName(); }
    std::optional<ModuleInfo> LinkModuleInfo() const override;

    cmlinks::TCMLinks &links() { return *m_links; }
    // The contact dialog of the built-in contact manager (its link object is
    // made at start-up, after this is set).
    void setContactEditor(std::function<Result<std::optional<qint64>>(std::optional<qint64>)> editor) { *m_editor = std::move(editor); }

private:
    std::shared_ptr<std::function<Result<std::optional<qint64>>(std::optional<qint64>)>> m_editor =
        std::make_shared<std::function<Result<std::optional<qint64>>(std::optional<qint64>)>>();
    std::unique_ptr<cmlinks::LinkObjectFactory> m_factory;
    std::unique_ptr<cmlinks::TCMLinks> m_links;
};

} // namespace kv::client
