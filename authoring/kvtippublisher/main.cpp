// KvTipPublisher: publishes tagged hot tips as a static web site. One run
// per installation (a lock file in the server folder's users folder).
#include <core/productversion.h>
#include <tippublisher/tipselection.h>
#include <tippublisherwidgets/publisherwindows.h>

#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <fs/fileresolver.h>
#include <program/widgetprogram.h>
#include <prompter/widgetprompter.h>

#include <QApplication>
#include <QDir>

namespace {

// The publisher's pages over the database; without one the login page shows
// why and the user can only leave.
int run(kv::program::ProgramContext &context, kv::prompt::WidgetPrompter &prompter)
{
    kv::tippublisher::PublisherContext publisher;
    publisher.serverFolder = context.serverPath();
    publisher.programFolder = QCoreApplication::applicationDirPath();
    publisher.prompter = &prompter;
    if (!context.dataLink()) {
        prompter.error(context.title(), QStringLiteral("Unable to locate the %1 data link file")
                                            .arg(context.serverPath() + kv::program::dataLinkRelativePath()));
    } else if (auto connection = context.connection(); !connection) {
        prompter.error(context.title(), connection.error());
    } else {
        publisher.connection = *connection;
    }
    kv::tippublisher::TfrmQNKVLogin login(publisher);
    prompter.setParent(&login);
    login.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    kv::program::WidgetProgram program(argc, argv, QStringLiteral("KvTipPublisher"));
    QApplication::setApplicationVersion(kv::product::fileVersion());
    kv::program::ProgramContext &context = program.context();
    if (!context.serverFolder())
        return context.fail(context.serverFolder().error());
    const QString server = context.serverPath();
    if (!QDir(server).exists())
        return context.fail(QStringLiteral("Unable to locate the server directory: %1").arg(server));
    QDir().mkpath(kv::fs::defaultFileResolver().resolveForWrite(server, QStringLiteral("users")));
    auto lock = kv::tippublisher::takePublisherLock(server);
    if (!lock) {
        program.prompter().warning(context.title(), lock.error());
        return 1;
    }
    const int result = run(context, program.prompter());
    (*lock)->Release();
    return result;
}
