// KvGmLink: the GoldMine link through GoldMine's client library, as a program
// that serves a link object to every caller of this user ("-Embedding"),
// registers itself ("/REGSERVER", "/UNREGSERVER") or, started by hand, sits
// in the notification area until "Exit" ("/install": ends right after start).
//
// The client library is loaded only from the folder named by the registry
// value "LibraryFolder" of the key "...\Kelvaro 5\KvGmLink" (by default the
// program's own folder).

#include "aboutform.h"

#include <gmlink/kvgmlinkobj.h>
#include <host/linkserverprogram.h>
#include <linkserverui/linkservertray.h>
#include <program/programcontext.h>
#include <registry/registry.h>

#include <QApplication>

using namespace kv::cmlinks;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList arguments = app.arguments().mid(1);
    const LinkServerDescription description{gm::kvGmLinkName(), gm::kvGmLinkClassId()};
    const LinkServerMode mode = linkServerMode(arguments);
    kv::program::ProgramContext context(QStringLiteral("KvGmLink"));
    kv::registry::Registry &registry = *context.registry();
    if (auto registered = runRegistration(mode, registry, description))
        return *registered;
    for (const QString &argument : arguments) {
        if (argument.compare(QLatin1String("/install"), Qt::CaseInsensitive) == 0)
            return 0;
    }

    const QString version = programVersionText();
    const QString folder = registry.readString(kv::registry::productKey() + QStringLiteral("\\KvGmLink"),
                                               QStringLiteral("LibraryFolder"))
                               .value_or(QCoreApplication::applicationDirPath());
    gm::GmProcess process(folder);
    gm::TAboutForm about(version);
    process.sessionsChanged = [&] { about.setSessionText(process.sessionLabel()); };
    LinkHostServer server([&]() -> kv::Result<LinkRef> {
        return LinkRef(std::make_shared<gm::TKvGmLinkObj>(process, version));
    });
    auto serving = startServing(server, description, mode, serverIdleTimeoutMs());
    if (!serving) {
        qWarning("%s", qPrintable(serving.error()));
        return 1;
    }
    if (!*serving)
        return 0;

    LinkServerTray tray(about, QStringLiteral("Quenlix Kelvaro\nGoldMine Contact Manager Link"));
    const int code = app.exec();
    server.close(); // the callers' objects go before the process's GoldMine state
    return code;
}
