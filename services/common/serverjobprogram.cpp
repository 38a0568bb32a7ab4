#include "serverjobprogram.h"

#include <program/programcontext.h>

namespace kv::services {

int runServerJobProgram(Console &console, const ServerJobStart &start, const ServerJobBody &body)
{
    return runJobProgram(
        console,
        [&] {
            const program::ProgramContext context{QString()};
            auto data = TMainData::create(context.serverFolder(), start.database, start.noServerMessage);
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
