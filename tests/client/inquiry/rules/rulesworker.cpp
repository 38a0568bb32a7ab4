// kvtest_rulesworker: one workstation of the many-process tests, running the
// inquiry rules on a database named by a UDL file.
//   lock <udl> <server folder> <operId> <inquiryId> <go file>
//       waits until <go file> exists, then takes the inquiry's lock; prints
//       "won" or "lost: <message>".
//   new <udl> <server folder> <operId> <count>
//       makes and saves <count> new inquiries; prints each INQNO.

#include <rules/frameworkevents.h>

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <schema/schemacheck.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <framework/framework.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

// Returns 2 for too few arguments and 1 when the database, the user or the rules fail. Losing the
// lock is a normal outcome: it is printed and still returns 0, so the caller has to read the
// output to tell won from lost.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as the first argument, so six means five given by the caller.
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: kvtest_rulesworker lock|new <udl> <server folder> <operId> ...\n");
        return 2;
    }
    const QString mode = args.at(1);
    kv::schema::installCanonicalNames();
    auto connection = kv::db::Connection::openUdl(args.at(2));
    if (!connection) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.error()));
        return 1;
    }
    // The object types are tied to this connection, so this has to come before USERS is looked up.
    kv::data::RegisterKelvaroTypes(connection.value());
    const QString folder = args.at(3);
    kv::maindata::MainDataOptions options;
    // The operator id is part of the folder name, as it is of the registry file below, so workers
    // with different operators do not write over each other's local files.
    options.localDataFolder = folder + QStringLiteral("/local-") + args.at(4) + QLatin1Char('/');
    kv::maindata::TMainData mainData(connection.value(), options);
    // The server folder, in contrast, is shared by the workers started with the same argument.
    mainData.Settings().ForceServerPath(folder);
    auto users = kv::data::GetObjectType(QStringLiteral("USERS"))
                     ->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), args.at(4)}});
    // Checked first because front() on an empty result is undefined.
    if (users.empty()) {
        std::fprintf(stderr, "no user %s\n", qPrintable(args.at(4)));
        return 1;
    }
    mainData.SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::registry::IniRegistry registry(folder + QStringLiteral("/registry-") + args.at(4) + QStringLiteral(".ini"));
    kv::prompt::ScriptedPrompter prompter;
    try {
        kv::cmlinks::CMLinksServices s;
        s.settings = &mainData.Settings();
        s.registry = &registry;
        auto db = connection.value();
        // The connection is captured by value, so the link works on the same database as the
        // rules.
        s.createStandAlone = [db] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
        s.prompter = &prompter;
        kv::cmlinks::TCMLinks links(s);
        links.Initialize();
        links.Login(args.at(4), QString());
        kv::inquiry::FrameworkEventsServices services;
        services.mainData = &mainData;
        services.links = &links;
        services.prompter = &prompter;
        kv::inquiry::TdmFrameworkEvents rules(services);
        if (mode == QLatin1String("lock")) {
            const QString go = args.value(6);
            // All the slow setup is finished by now. Waiting workers look every 200 microseconds,
            // so they try for the lock almost together once the file appears.
            while (!QFile::exists(go))
                QThread::usleep(200);
            // Only a lock held elsewhere is caught here; other errors go on to the outer handler
            // and return 1.
            try {
                rules.LockInquiry(args.at(5).toInt());
                std::printf("won\n");
            } catch (const kv::inquiry::EInquiryLocked &e) {
                std::printf("lost: %s\n", e.what());
            }
        } else {
            // Text that is not a number becomes 0, and then no inquiry is made.
            const int count = args.at(5).toInt();
            for (int i = 0; i < count; ++i) {
                auto inquiry = rules.NewInquiry(QStringLiteral("1"), QString());
                kv::data::SaveObject(QStringLiteral("INQUIRY"), inquiry);
                // Printed only after the save has returned, so a save that throws prints no
                // number.
                std::printf("%s\n", qPrintable(inquiry->INQNO().AsString()));
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
