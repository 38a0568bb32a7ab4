/*
 * Runs the mail fetcher inside runServerJobProgram, which hands the body its server data and
 * frame; the body fills the environment from the server folder.
 */
#include "pop3fetcher.h"

#include <services/common/serverjobprogram.h>

#include <QCoreApplication>

using namespace kv::services;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Console console;
    return runServerJobProgram(console, {}, [&](TMainData &data, JobProgramFrame &frame) {
        Pop3Environment environment;
        environment.serverDir = data.ServerDir();
        environment.revealSecret = secretRevealerFor(data.ServerDir());
        // mid(1) drops the program name.
        return runPop3Fetcher(QCoreApplication::arguments().mid(1), frame, environment);
    });
}
