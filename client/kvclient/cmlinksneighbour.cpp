/*
 * Fills in the set of services that the contact-manager links run on and hands it to the one
 * TCMLinks object behind the start-up's link interface. The constructor does the work: settings,
 * connection and current user come from the main data module, the rest from the caller's parts.
 * The main data module is held by plain pointer and has to outlive this object.
 */
#include "cmlinksneighbour.h"

#include <contract/linkinterfaces.h>
#include <contract/linkmodules.h>
#include <contract/orvunknown.h>
#include <standalone/orvstandalonecmlink.h>

#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>

namespace kv::client {

TCMLinksNeighbour::TCMLinksNeighbour(Parts parts)
{
    maindata::TMainData *md = parts.mainData;
    if (parts.registry)
        m_factory = std::make_unique<cmlinks::LinkObjectFactory>(*parts.registry);
    cmlinks::CMLinksServices s;
    s.settings = &md->Settings();
    s.registry = parts.registry;
    s.factory = m_factory.get();
    const std::shared_ptr<db::Connection> connection = md->Connection();
    // The link shares ownership of the editor slot rather than copying its content, so a dialog
    // set later through setContactEditor reaches links that already exist. Until then the slot is
    // empty and a call returns an error.
    s.createStandAlone = [connection, editor = m_editor] {
        auto link = std::make_shared<cmlinks::TOrvStandAloneCMLink>(connection);
        link->setContactEditor([editor](std::optional<qint64> id) -> Result<std::optional<qint64>> {
            if (!*editor)
                return makeError(QStringLiteral("The contact dialog is not available."));
            return (*editor)(id);
        });
        return link;
    };
    s.prompter = parts.prompter;
    s.launcher = parts.launcher;
    s.terminate = std::move(parts.terminate);
    // The database the built-in manager works on; never a password.
    s.connectionString = connection->dataLink().dataSource;
    // Asked at call time, so it follows whoever is logged in then; with nobody logged in it
    // answers nothing.
    s.currentUser = [md]() -> std::optional<cmlinks::CMUser> {
        const auto user = md->CurrentUser();
        if (!user)
            return std::nullopt;
        return cmlinks::CMUser{user->OPERID().AsString(), user->OP_CM_USERID().AsString()};
    };
    m_links = std::make_unique<cmlinks::TCMLinks>(std::move(s));
}

TCMLinksNeighbour::~TCMLinksNeighbour() = default;

std::optional<ICMLinks::ModuleInfo> TCMLinksNeighbour::LinkModuleInfo() const
{
    auto *info = cmlinks::queryInterface<cmlinks::IOrvModuleInfo>(m_links->CMLink());
    if (!info)
        return std::nullopt;
    // A part the link cannot tell stays empty; the report says what it knows.
    return ModuleInfo{info->Get_ModuleName().valueOr(QString()), info->Get_ModuleDescription().valueOr(QString()),
                      info->Get_ModuleVersion().valueOr(QString())};
}

} // namespace kv::client
