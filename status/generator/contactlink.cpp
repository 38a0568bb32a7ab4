/*
 * Builds a logged-in link to the contact manager and hands it back as a function that reads one
 * contact field. Settings, factory and links are created in that order inside a shared
 * LinkSession, then the link is initialized, connected and logged in. A failed setup or login
 * returns an error and drops the session; on success the reader holds it, so later reads use the
 * same login.
 */
#include "contactlink.h"

#include <contract/linkinterfaces.h>
#include <contract/linkmodules.h>
#include <core/exception.h>
#include <db/connection.h>
#include <linkclient/cmlinks.h>
#include <registry/registry.h>
#include <settings/kelvarosettings.h>
#include <standalone/orvstandalonecmlink.h>

namespace kv::status {

namespace {
// Members are destroyed in reverse order, so links goes before the settings and factory it was
// given as plain pointers. Keep this order when adding members.
struct LinkSession {
    std::unique_ptr<TConfigureKelvaroSettings> settings;
    std::unique_ptr<cmlinks::LinkObjectFactory> factory;
    std::unique_ptr<cmlinks::TCMLinks> links;
};
} // namespace

Result<ContactFieldReader> openLinkClientContacts(std::shared_ptr<db::Connection> connection,
                                                  const registry::Registry *registry, const QString &serverPath,
                                                  const QString &user, const QString &password)
{
    auto session = std::make_shared<LinkSession>();
    try {
        session->settings = std::make_unique<TConfigureKelvaroSettings>(connection, registry);
        if (!serverPath.isEmpty())
            session->settings->ForceServerPath(serverPath);
        // Without a registry the factory stays null and is passed on as null.
        if (registry)
            session->factory = std::make_unique<cmlinks::LinkObjectFactory>(*registry);
        cmlinks::CMLinksServices s;
        s.settings = session->settings.get();
        s.registry = registry;
        s.factory = session->factory.get();
        s.createStandAlone = [connection] { return std::make_shared<cmlinks::TOrvStandAloneCMLink>(connection); };
        s.connectionString = connection->dataLink().dataSource;
        bool terminate = false;
        s.terminate = [&terminate] { terminate = true; };
        session->links = std::make_unique<cmlinks::TCMLinks>(s);
        if (session->links->terminating() || terminate)
            return makeError(ErrorKind::NotConfigured, QStringLiteral("The contact manager link is not configured.")
                                                            + QStringLiteral("\r\n") + cmlinks::TCMLinks::configurationHint());
        session->links->Initialize();
        auto *cm = cmlinks::queryInterface<cmlinks::IOrvContactManager>(session->links->CMLink());
        // A link without this interface still counts as opened: the caller gets a reader that
        // answers each read with an error.
        if (!cm)
            return ContactFieldReader([](const QString &, const QString &) -> Result<QString> {
                return makeError(QStringLiteral("The contact manager link cannot read contacts."));
            });
        (void)cm->KVConnect(0, 0);
        auto loggedIn = cm->Login(user, password);
        // The result of the connect call is ignored; the login decides. A failed call and a false
        // answer both end as Refused.
        if (!loggedIn)
            return loggedIn.failure().withContext(QStringLiteral("Unable to login to the contact manager: "))
                .as(ErrorKind::Refused);
        if (!*loggedIn) {
            const QString why = cm->ErrorResultString().valueOr(QString());
            return makeError(ErrorKind::Refused, QStringLiteral("The contact manager refused the login of \"%1\".%2")
                                                      .arg(user, why.isEmpty() ? QString() : QStringLiteral(" ") + why));
        }
    } catch (const Exception &e) {
        return makeError(ErrorKind::Failed, e.message());
    }
    // Copies of the reader share one session through the captured pointer, and it is freed with
    // the last copy. The interface is queried again on each read.
    return ContactFieldReader([session](const QString &contactId, const QString &field) -> Result<QString> {
        auto *cm = cmlinks::queryInterface<cmlinks::IOrvContactManager>(session->links->CMLink());
        if (!cm)
            return makeError(QStringLiteral("No contact manager link"));
        return cm->LoadContact(contactId, field);
    });
}

} // namespace kv::status
