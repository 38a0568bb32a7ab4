/*
 * Runs the mail splitter as a console job program. The server folder is looked up once: the
 * notifier gets it or a default ServerFolder, while the splitter gets a function that passes on
 * the lookup's failure.
 */
#include "mailsplitter.h"

#include <services/common/crashreport.h>
#include <program/programcontext.h>

#include <QCoreApplication>

using namespace kv::services;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Console console;
    return runJobProgram(
        console,
        [&] {
            // Notices go to the scheduler of the server folder when one is named.
            const kv::program::ProgramContext context{QString()};
            const auto &server = context.serverFolder();
            JobProgramFrame frame(console, SchedulerNotifier::forServerFolder(server ? server.value() : kv::ServerFolder()));
            MailSplitEnvironment environment;
            // Captures a copy of the lookup result, so a missing folder stops the run only if /J
            // asks for it.
            environment.serverDir = [server]() -> kv::Result<QString> {
                if (!server)
                    return server.failure();
                return server->path();
            };
            return runMailSplit(QCoreApplication::arguments().mid(1), frame, environment);
        },
        CrashReport::None);
}
