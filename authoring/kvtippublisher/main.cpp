// KvTipPublisher: publishes tagged hot tips as a static web site. One run
// per installation (a lock file in the server folder's users folder).
#include <core/productversion.h>
#include <tippublisher/tipselection.h>
#include <tippublisherwidgets/publisherwindows.h>

#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <fs/fileresolver.h>
#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvTipPublisher"));
    QApplication::setApplicationVersion(kv::product::fileVersion());
    kv::prompt::WidgetPrompter prompter;
    const QString title = QStringLiteral("KvTipPublisher");

    kv::registry::IniRegistry registry;
    auto folder = kv::ServerFolder::fromRegistry(registry);
    if (!folder) {
        prompter.error(title, folder.error());
        return 1;
    }
    const QString server = folder->path();
    if (!QDir(server).exists()) {
        prompter.error(title, QStringLiteral("Unable to locate the server directory: %1").arg(server));
        return 1;
    }
    QDir().mkpath(kv::fs::defaultFileResolver().resolveForWrite(server, QStringLiteral("users")));
    auto lock = kv::tippublisher::takePublisherLock(server);
    if (!lock) {
        prompter.warning(title, lock.error());
        return 1;
    }
    kv::tippublisher::PublisherContext context;
    context.serverFolder = server;
    context.programFolder = QCoreApplication::applicationDirPath();
    context.prompter = &prompter;
    const auto udl = kv::fs::defaultFileResolver().find(server, QStringLiteral("Configuration/KvConfig.udl"));
    if (!udl) {
        prompter.error(title, QStringLiteral("Unable to locate the %1 data link file").arg(server + QStringLiteral("Configuration/KvConfig.udl")));
    } else if (auto connection = kv::db::Connection::openUdl(*udl); !connection) {
        prompter.error(title, connection.error());
    } else {
        context.connection = *connection;
    }
    kv::tippublisher::TfrmQNKVLogin login(context);
    prompter.setParent(&login);
    login.show();
    const int result = app.exec();
    (*lock)->Release();
    return result;
}
