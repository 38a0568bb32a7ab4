/*
 * Runs the send limiter once as a console program, its frame reporting through the registry's
 * notifier and runJobProgram's result becoming the exit code.
 */
#include "sendlimit.h"

#include <services/common/crashreport.h>
#include <notify/notifiers.h>

int main(int argc, char **argv)
{
    using namespace kv::services;
    Console console;
    JobProgramFrame frame(console, notifierFromRegistry());
    const QStringList arguments = programArguments(argc, argv);
    return runJobProgram(
        console, [&] { return runKvSendLimit(arguments, SendLimitEnvironment::fromProcessEnvironment(), frame); },
        CrashReport::None);
}
