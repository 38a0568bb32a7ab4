// kvtest_saveworker: one workstation of the two-workstation save duel, on a
// database named by a UDL file.
//   duel <udl> <server folder> <operId> <inquiryId> <name> <rounds> <go file>
//       waits until <go file> exists, then <rounds> times: takes the lock
//       (the same operator holds it on every workstation), loads the inquiry
//       into the window's model, sets the description to "<name>-<round>" and
//       presses OK. Prints one line per round: "saved <loaded> <new>" or
//       "refused <loaded> <new>", where <loaded> is the description the
//       window showed when it opened.

#include <rules/frameworkevents.h>
#include <window/inquiryrecord.h>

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

// Runs the window's model without a user interface as one competing process. The services are
// built once, from the connection up to the rules object, and each round then makes a fresh model
// that loads, edits and saves the same inquiry. Main data, links, rules and prompter are shared by
// the rounds, so whatever they keep carries over, while the edited fields do not. Round results go
// to stdout; errors go to stderr, with exit code 2 for wrong usage and 1 for a failed setup or an
// unexpected save error.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program path is entry 0, so the word "duel" and its seven values make nine entries;
    // args.at(8), the go file, is the last one read.
    if (args.size() < 9 || args.at(1) != QLatin1String("duel")) {
        std::fprintf(stderr, "usage: kvtest_saveworker duel <udl> <server folder> <operId> <inquiryId> <name> <rounds> <go file>\n");
        return 2;
    }
    kv::schema::installCanonicalNames();
    auto connection = kv::db::Connection::openUdl(args.at(2));
    if (!connection) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.error()));
        return 1;
    }
    kv::data::RegisterKelvaroTypes(connection.value());
    const QString folder = args.at(3);
    const QString operId = args.at(4);
    const int inquiryId = args.at(5).toInt();
    const QString name = args.at(6);
    const int rounds = args.at(7).toInt();
    kv::maindata::MainDataOptions options;
    // The name is part of this folder and of the registry file below, so workers with different
    // names share the server folder but keep their local files apart.
    options.localDataFolder = folder + QStringLiteral("/local-") + name + QLatin1Char('/');
    kv::maindata::TMainData mainData(connection.value(), options);
    mainData.Settings().ForceServerPath(folder);
    auto users = kv::data::GetObjectType(QStringLiteral("USERS"))
                     ->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), operId}});
    if (users.empty()) {
        std::fprintf(stderr, "no user %s\n", qPrintable(operId));
        return 1;
    }
    mainData.SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::registry::IniRegistry registry(folder + QStringLiteral("/registry-") + name + QStringLiteral(".ini"));
    kv::prompt::ScriptedPrompter prompter;
    try {
        kv::cmlinks::CMLinksServices s;
        s.settings = &mainData.Settings();
        s.registry = &registry;
        auto db = connection.value();
        s.createStandAlone = [db] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
        s.prompter = &prompter;
        kv::cmlinks::TCMLinks links(s);
        links.Initialize();
        links.Login(operId, QString());
        kv::inquiry::FrameworkEventsServices services;
        services.mainData = &mainData;
        services.links = &links;
        services.prompter = &prompter;
        // The rules object is given addresses of the objects declared above it. Locals are
        // destroyed in reverse order, so it goes before they do; keep it below them.
        kv::inquiry::TdmFrameworkEvents rules(services);
        const QString go = args.at(8);
        // All setup is finished before this wait, so workers watching the same file start their
        // rounds nearly together. There is no timeout.
        while (!QFile::exists(go))
            QThread::usleep(200);
        for (int round = 0; round < rounds; ++round) {
            kv::inquiry::InquiryRecordServices w;
            w.mainData = &mainData;
            w.links = &links;
            w.prompter = &prompter;
            w.rules = &rules;
            kv::inquiry::TInquiryRecordModel window(w);
            window.LoadInquiry(rules.LockInquiry(inquiryId));
            // Must be read before the edit below. With the name "A", round 0 stores "A-0"; a later
            // round that loads "B-3" shows that the other worker saved in between.
            const QString loaded = window.Header().description;
            const QString mine = QStringLiteral("%1-%2").arg(name).arg(round);
            window.Header().description = mine;
            const int result = window.Ok();
            // A lost race is told from a real failure by the words "saved by" in the message
            // alone. If that message is reworded, a normal refusal ends the worker with exit code
            // 1.
            if (result == kv::inquiry::mrOk) {
                std::printf("saved %s %s\n", qPrintable(loaded), qPrintable(mine));
            } else if (window.LastSaveError().contains(QLatin1String("saved by"))) {
                std::printf("refused %s %s\n", qPrintable(loaded), qPrintable(mine));
                // The refused edit is given up and not tried again; the next round loads the
                // inquiry afresh.
                window.Cancel();
            } else {
                std::fprintf(stderr, "round %d: %s | %s\n", round, qPrintable(window.LastSaveError()),
                             qPrintable(prompter.texts().join(QLatin1Char('|'))));
                return 1;
            }
            // Output to a pipe is buffered in blocks, so without this a reader would not see a
            // round's line when the round ends.
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
