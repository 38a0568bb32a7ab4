// kvtest_drawnumbers <udl> <server folder> <table> <count>: draws <count>
// atomic numbers as one workstation would and prints one per line.

#include <maindata/globaldata.h>

#include <schema/schemacheck.h>

#include <db/connection.h>

#include <QCoreApplication>

#include <cstdio>

// Exits with 2 for a wrong argument count, 1 when opening or drawing fails, and 0 otherwise. Each
// process opens its own connection, so several can draw at the same time.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: kvtest_drawnumbers <udl> <server folder> <table> <count>\n");
        return 2;
    }
    kv::schema::installCanonicalNames();
    auto connection = kv::db::Connection::openUdl(QString::fromLocal8Bit(argv[1]));
    if (!connection) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.error()));
        return 1;
    }
    kv::maindata::MainDataOptions options;
    options.localDataFolder = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/local");
    kv::maindata::TMainData mainData(connection.value(), options);
    // Must precede the first draw, so that it works with the given server folder.
    mainData.Settings().ForceServerPath(QString::fromLocal8Bit(argv[2]));
    const QString table = QString::fromLocal8Bit(argv[3]);
    // Text that is not a number converts to 0, which prints nothing and still exits with 0.
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    // Numbers printed before an exception stay in the output, so a caller must check the exit code
    // before trusting the list as complete.
    try {
        for (int i = 0; i < count; ++i)
            std::printf("%s\n", qPrintable(mainData.GetAtomicNumber(table, QStringLiteral("X"), false)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
