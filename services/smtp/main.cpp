/*
 * Runs one SMTP send job inside the server job program, which supplies the main data and the
 * frame; the callback derives the job's options from the server folder.
 */
#include "smtpjob.h"

#include <services/common/serverjobprogram.h>
#include <services/common/schedulernotices.h>
#include <notify/notifiers.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    using namespace kv::services;
    QCoreApplication app(argc, argv); // the TLS backend needs an application object
    Console console;
    const QStringList arguments = programArguments(argc, argv);
    return runServerJobProgram(console, {}, [&](TMainData &data, JobProgramFrame &frame) {
        frame.setJobType(JobTypeEmailOut);
        // Fields not assigned below, such as tls and timeoutMs, keep their defaults.
        SmtpJobOptions options;
        options.serverDir = data.ServerDir();
        options.revealPassword = secretRevealerFor(options.serverDir);
        return runKvSmtp(arguments, options, frame);
    });
}
