#include "serverjobprogram.h"

#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

namespace kv::services {

int runServerJobProgram(Console &console, const ServerJobStart &start, const ServerJobBody &body)
{
    return runJobProgram(
        console,
        [&] {
            // The server folder straight from the registry stand-in: a job
            // program needs no launcher or prompter, and leaving them out
            // keeps the GUI libraries out of its start-up.
            const registry::IniRegistry registry;
            auto data = TMainData::create(ServerFolder::fromRegistry(registry), start.database, start.noServerMessage);
            if (!data) {
                // No server folder is the installation's fault (the box of the
                // original); a database that does not open is a console line.
                if (data.errorKind() == ErrorKind::NotConfigured)
                    showStartupError(data.error());
                else
                    console.writeLine(data.error());
                return 1;
            }
            JobProgramFrame frame(console, SchedulerNotifier::forServerFolder(data.value()->serverFolder()));
            return body(*data.value(), frame);
        },
        start.crashReport);
}

} // namespace kv::services
