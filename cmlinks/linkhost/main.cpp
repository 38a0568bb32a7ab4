// KvLinkHost: serves an in-process link module out of process, for callers
// that should not load the module themselves. Started by a caller as
// "KvLinkHost -Embedding {class id}"; the module is the one the registry
// names for that class.

#include <host/linkserverprogram.h>

#include <contract/linkmodules.h>
#include <program/programcontext.h>
#include <registry/registry.h>

#include <QCoreApplication>
#include <QUuid>

using namespace kv::cmlinks;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QUuid classId;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1Char('{')))
            classId = QUuid::fromString(argument);
    }
    const LinkServerMode mode = linkServerMode(arguments);
    if (classId.isNull() || mode != LinkServerMode::Serve) {
        qWarning("Usage: KvLinkHost -Embedding {class id}");
        return 2;
    }
    const kv::program::ProgramContext context(QStringLiteral("KvLinkHost"));
    const QString module = context.registry()->readString(classKey(classId), surrogateModuleValue()).value_or(QString());
    if (module.isEmpty()) {
        qWarning("No link module is registered to be served for %s", qPrintable(classId.toString()));
        return 1;
    }
    LinkHostServer server([module, classId] { return LinkObjectFactory::createFromLibrary(module, classId); });
    auto serving = startServing(server, LinkServerDescription{QString(), classId}, mode, serverIdleTimeoutMs());
    if (!serving) {
        qWarning("%s", qPrintable(serving.error()));
        return 1;
    }
    return *serving ? app.exec() : 0;
}
