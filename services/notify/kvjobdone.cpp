/*
 * Reports a finished job, taking the job queue folder from the KVJOBQUEUE environment variable.
 */
#include "notifiers.h"

int main(int argc, char **argv)
{
    kv::services::Console console;
    return kv::services::runJobDone(kv::services::programArguments(argc, argv), console,
                                    kv::services::notifierFromRegistry(), qEnvironmentVariable("KVJOBQUEUE"));
}
