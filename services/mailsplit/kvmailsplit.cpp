#include "mailsplitter.h"

#include <common/crashreport.h>
#include <fs/storedpath.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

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
            const kv::registry::IniRegistry registry;
            auto server = kv::registry::serverDir(registry);
            JobProgramFrame frame(console, server ? SchedulerNotifier::forServerDir(kv::fs::localPathFromStored(server.value()))
                                                  : SchedulerNotifier(QString()));
            MailSplitEnvironment environment;
            environment.serverDir = []() -> kv::Result<QString> {
                const kv::registry::IniRegistry registry;
                auto server = kv::registry::serverDir(registry);
                if (!server)
                    return kv::makeError(server.error());
                return kv::fs::withTrailingSeparator(kv::fs::localPathFromStored(server.value()));
            };
            return runMailSplit(QCoreApplication::arguments().mid(1), frame, environment);
        },
        CrashReport::None);
}
