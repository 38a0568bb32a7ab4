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
#include <registry/iniregistry.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace kv::cmlinks;

namespace {

QString programVersion()
{
    QFile file(QCoreApplication::applicationFilePath() + QStringLiteral(".version"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readLine()).trimmed();
    return QStringLiteral("5.0.0.0");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList arguments = app.arguments().mid(1);
    const LinkServerDescription description{gm::kvGmLinkName(), gm::kvGmLinkClassId()};
    const LinkServerMode mode = linkServerMode(arguments);
    kv::registry::IniRegistry registry;
    if (mode == LinkServerMode::Register || mode == LinkServerMode::Unregister) {
        auto done = mode == LinkServerMode::Register
                        ? registerLinkServer(registry, description, QCoreApplication::applicationFilePath())
                        : unregisterLinkServer(registry, description);
        if (!done)
            qWarning("%s", qPrintable(done.error()));
        return done ? 0 : 1;
    }
    for (const QString &argument : arguments) {
        if (argument.compare(QLatin1String("/install"), Qt::CaseInsensitive) == 0)
            return 0;
    }

    const QString version = programVersion();
    const QString folder = registry.readString(kv::registry::productKey() + QStringLiteral("\\KvGmLink"),
                                               QStringLiteral("LibraryFolder"))
                               .value_or(QCoreApplication::applicationDirPath());
    gm::GmProcess process(folder);
    gm::TAboutForm about(version);
    process.sessionsChanged = [&] { about.setSessionText(process.sessionLabel()); };
    LinkHostServer server([&]() -> kv::Result<LinkRef> {
        return LinkRef(std::make_shared<gm::TKvGmLinkObj>(process, version));
    });
    const int idleMs = qEnvironmentVariableIsSet("KV_LINKSERVER_IDLE_MS")
                           ? qEnvironmentVariableIntValue("KV_LINKSERVER_IDLE_MS")
                           : 5000;
    auto serving = startServing(server, description, mode, idleMs);
    if (!serving) {
        qWarning("%s", qPrintable(serving.error()));
        return 1;
    }
    if (!*serving)
        return 0;

    QSystemTrayIcon tray;
    QMenu menu;
    QAction *aboutAction = menu.addAction(QStringLiteral("About"), &about, &QWidget::show);
    menu.setDefaultAction(aboutAction);
    menu.addAction(QStringLiteral("Exit"), &app, &QCoreApplication::quit);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.setToolTip(QStringLiteral("Quenlix Kelvaro\nGoldMine Contact Manager Link"));
        tray.setContextMenu(&menu);
        QObject::connect(&tray, &QSystemTrayIcon::activated, &about, [&about](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick)
                about.show();
        });
        tray.show();
    }
    const int code = app.exec();
    server.close(); // callers' objects go before the process's GoldMine state
    return code;
}
