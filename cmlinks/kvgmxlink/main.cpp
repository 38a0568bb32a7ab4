// KvGmxLink: the GoldMine link through GoldMine's XML API, as a program that
// serves a link object to every caller of this user ("-Embedding"), registers
// itself ("/REGSERVER", "/UNREGSERVER") or, started by hand, sits in the
// notification area until "Exit".

#include "aboutform.h"

#include <gmxlink/kvgmxlinkobj.h>
#include <host/linkserverprogram.h>
#include <registry/iniregistry.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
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
    kv::registry::IniRegistry registry;
    if (mode == LinkServerMode::Register || mode == LinkServerMode::Unregister) {
        auto done = mode == LinkServerMode::Register
                        ? registerLinkServer(registry, description, QCoreApplication::applicationFilePath())
                        : unregisterLinkServer(registry, description);
        if (!done)
            qWarning("%s", qPrintable(done.error()));
        return done ? 0 : 1;
    }

    const QString version = programVersion();
    gmx::GmxEnvironment environment;
    environment.registry = &registry;
    environment.trace = traceSink();
    environment.version = version;
    LinkHostServer server([&environment]() -> kv::Result<LinkRef> {
        return LinkRef(std::make_shared<gmx::TKvGmxLinkObj>(environment));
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
        return 0; // another process serves the callers

    gmx::TAboutForm about(version);
    QSystemTrayIcon tray;
    QMenu menu;
    QAction *aboutAction = menu.addAction(QStringLiteral("About"), &about, &QWidget::show);
    menu.setDefaultAction(aboutAction);
    menu.addAction(QStringLiteral("Exit"), &app, &QCoreApplication::quit);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.setToolTip(QStringLiteral("Quenlix Kelvaro\rGoldMine Contact Manager Link"));
        tray.setContextMenu(&menu);
        QObject::connect(&tray, &QSystemTrayIcon::activated, &about, [&about](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick)
                about.show();
        });
        tray.show();
    }
    return app.exec();
}
