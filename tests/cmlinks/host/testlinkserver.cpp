// A link server program for tests: serves the test link module's class as
// the link server programs serve theirs. The file named by
// KVTEST_LINKHOST_TRACE gets a line per object made and released (with the
// process id).

#include <host/linkserverprogram.h>

#include <contract/linkmodules.h>
#include <registry/iniregistry.h>

#include <testlinkcontrol.h>

#include <QCoreApplication>
#include <QFile>

namespace {

void trace(const QString &path, const char *what)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(QByteArray(what) + ' ' + QByteArray::number(QCoreApplication::applicationPid()) + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    using namespace kv::cmlinks;
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString tracePath = qEnvironmentVariable("KVTEST_LINKHOST_TRACE");

    const LinkServerDescription description{QStringLiteral("KvTestLink"), kvtest::testLinkClassId()};
    const LinkServerMode mode = linkServerMode(arguments);
    kv::registry::IniRegistry registry;
    if (auto registered = runRegistration(mode, registry, description))
        return *registered;

    LinkHostServer server([] { return LinkObjectFactory::createFromLibrary(QStringLiteral(KVTEST_TESTLINK),
                                                                           kvtest::testLinkClassId()); });
    QObject::connect(&server, &LinkHostServer::objectCreated, [&] { trace(tracePath, "created"); });
    QObject::connect(&server, &LinkHostServer::objectReleased, [&] { trace(tracePath, "released"); });
    auto serving = startServing(server, description, mode, serverIdleTimeoutMs());
    if (!serving) {
        qWarning("%s", qPrintable(serving.error()));
        return 1;
    }
    if (!*serving) {
        trace(tracePath, "second");
        return 0; // another process serves this class
    }
    trace(tracePath, "serving");
    const int code = app.exec();
    trace(tracePath, "ended");
    return code;
}
