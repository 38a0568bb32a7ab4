// kvtest_creatermas <udl> <server folder> <inquiry id> <product id> <count>:
// creates <count> returns for the inquiry as one workstation's RMA tab would
// (a new return from the product, stored) and prints each RMA number.

#include <maindata/globaldata.h>
#include <rma/rmaservices.h>
#include <rules/frameworkevents.h>

#include <framework/framework.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <QCoreApplication>

#include <cstdio>

// The steps run in a fixed order: names and the connection first, then main data and the user,
// then the rules, then the services that point at all of them. Exit code 2 means a wrong argument
// count. Code 1 covers a failed connection, a refused return or an exception. Standard output
// carries just the RMA numbers, and messages go to standard error.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: kvtest_creatermas <udl> <server folder> <inquiry id> <product id> <count>\n");
        return 2;
    }
    kv::schema::installCanonicalNames();
    auto connection = kv::db::Connection::openUdl(QString::fromLocal8Bit(argv[1]));
    if (!connection) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.error()));
        return 1;
    }
    kv::data::RegisterKelvaroTypes(*connection);
    const QString server = QString::fromLocal8Bit(argv[2]);
    kv::maindata::MainDataOptions options;
    // The process id keeps runs against one server folder apart: process 4711 works in
    // "<server>/local-4711/".
    options.localDataFolder = server + QStringLiteral("/local-") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('/');
    kv::maindata::TMainData mainData(connection.value(), options);
    mainData.Settings().ForceServerPath(server + QLatin1Char('/'));
    auto users = kv::data::TUSERSDM::Create(*connection)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), QStringLiteral("TBAKER")}});
    if (!users.empty())
        mainData.SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::prompt::ScriptedPrompter prompter;
    // The rules and the services hold plain pointers to objects on this stack. Those objects are
    // declared first, so they are destroyed last.
    kv::inquiry::FrameworkEventsServices rs;
    rs.mainData = &mainData;
    rs.prompter = &prompter;
    kv::inquiry::TdmFrameworkEvents rules(rs);
    kv::rma::RmaServices services;
    services.mainData = &mainData;
    services.prompter = &prompter;
    services.rules = &rules;
    const int inquiryId = QString::fromLocal8Bit(argv[3]).toInt();
    const int productId = QString::fromLocal8Bit(argv[4]).toInt();
    const int count = QString::fromLocal8Bit(argv[5]).toInt();
    try {
        auto inquiry = kv::data::As<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), inquiryId));
        for (int i = 0; i < count; ++i) {
            auto rma = kv::rma::NewRmaForInquiry(services, inquiry, QStringLiteral("Pat Doyle"), productId);
            if (!rma) {
                // A null return carries no reason of its own. The scripted prompter has collected
                // the texts a user would have seen, and they are printed here joined by "|".
                std::fprintf(stderr, "%s\n", qPrintable(prompter.texts().join(QLatin1Char('|'))));
                return 1;
            }
            // The return is saved before its number is printed, so a number on the output belongs
            // to a stored return.
            kv::data::SaveObject(QStringLiteral("RMA"), rma);
            std::printf("%s\n", qPrintable(rma->RMANO().AsString()));
            // A pipe would otherwise buffer the output. Flushing lets a reader see each number at
            // once and keeps the earlier ones if a later round fails.
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    kv::data::ClearRegistries();
    return 0;
}
