// Stores one dropped item into a links folder, as one workstation does:
// storedrop <folder> <name> <content>. Prints the stored path; exit code 1
// with the error on failure.

#include <links/droppedlinks.h>

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    auto stored = kv::links::StoreDroppedItem(args[1], {args[2], args[3].toUtf8()});
    QTextStream out(stored ? stdout : stderr);
    out << (stored ? *stored : stored.error()) << Qt::endl;
    return stored ? 0 : 1;
}
