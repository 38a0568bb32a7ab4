// KvGmxLink: the GoldMine link through GoldMine's XML API, as a program that
// serves a link object to every caller of this user ("-Embedding"), registers
// itself ("/REGSERVER", "/UNREGSERVER") or, started by hand, sits in the
// notification area until "Exit".

#include "aboutform.h"

#include <gmxlink/kvgmxlinkobj.h>
#include <host/linkserverprogram.h>
#include <linkserverui/linkservertray.h>
#include <program/programcontext.h>
#include <registry/registry.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>

using namespace kv::cmlinks;

namespace {

// The debugging trace: only when KV_GMXLINK_TRACE names a folder, one file a day.
std::function<void(const QString &)> traceSink()
{
    const QString folder = qEnvironmentVariable("KV_GMXLINK_TRACE");
    if (folder.isEmpty())
        return {};
    return [folder](const QString &line) {
        QFile file(QDir(folder).filePath(QStringLiteral("KVGMXLINK-%1.log")
                                             .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(line.toUtf8() + '\n');
    };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const LinkServerDescription description{gmx::kvGmxLinkName(), gmx::kvGmxLinkClassId()};
    const LinkServerMode mode = linkServerMode(app.arguments().mid(1));
    kv::program::ProgramContext context(QStringLiteral("KvGmxLink"));
    kv::registry::Registry &registry = *context.registry();
    if (auto registered = runRegistration(mode, registry, description))
        return *registered;

    gmx::GmxEnvironment environment;
    environment.registry = &registry;
    environment.trace = traceSink();
    environment.version = programVersionText();
    LinkHostServer server([&environment]() -> kv::Result<LinkRef> {
        return LinkRef(std::make_shared<gmx::TKvGmxLinkObj>(environment));
    });
    auto serving = startServing(server, description, mode, serverIdleTimeoutMs());
    if (!serving) {
        qWarning("%s", qPrintable(serving.error()));
        return 1;
    }
    if (!*serving)
        return 0; // another process serves the callers

    gmx::TAboutForm about(environment.version);
    LinkServerTray tray(about, QStringLiteral("Quenlix Kelvaro\rGoldMine Contact Manager Link"));
    return app.exec();
}
