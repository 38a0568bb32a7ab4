// A link server program for tests: serves the test link module's class as
// the link server programs serve theirs. "--trace=<file>" appends a line per
// object made and released (with the process id), "--idle-ms=<n>" sets how
// long the server stays after its last caller.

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
    QString tracePath;
    int idleMs = 5000;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--trace=")))
            tracePath = argument.mid(8);
        else if (argument.startsWith(QLatin1String("--idle-ms=")))
            idleMs = argument.mid(10).toInt();
    }
    if (tracePath.isEmpty())
        tracePath = qEnvironmentVariable("KVTEST_LINKHOST_TRACE");
    if (qEnvironmentVariableIsSet("KVTEST_LINKHOST_IDLE_MS"))
        idleMs = qEnvironmentVariableIntValue("KVTEST_LINKHOST_IDLE_MS");

    const LinkServerDescription description{QStringLiteral("KvTestLink"), kvtest::testLinkClassId()};
    const LinkServerMode mode = linkServerMode(arguments);
    if (mode == LinkServerMode::Register || mode == LinkServerMode::Unregister) {
        kv::registry::IniRegistry registry;
        auto done = mode == LinkServerMode::Register
                        ? registerLinkServer(registry, description, QCoreApplication::applicationFilePath())
                        : unregisterLinkServer(registry, description);
        return done ? 0 : 1;
    }

    LinkHostServer server([] { return LinkObjectFactory::createFromLibrary(QStringLiteral(KVTEST_TESTLINK),
                                                                           kvtest::testLinkClassId()); });
    QObject::connect(&server, &LinkHostServer::objectCreated, [&] { trace(tracePath, "created"); });
    QObject::connect(&server, &LinkHostServer::objectReleased, [&] { trace(tracePath, "released"); });
    auto serving = startServing(server, description, mode, idleMs);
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
