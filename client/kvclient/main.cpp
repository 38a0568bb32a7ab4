// KvClient: the help desk's desktop client.
//
//   KvClient [USER] [--password-file FILE] [/HM]
//
// KvClient.udl beside the program names the database. USER prefills the
// login dialog; the password may be prefilled from the first line of FILE
// (never from the command line).

#include "clientprogram.h"

#include <intakewidgets/intakeweb.h>

#include <program/programcontext.h>
#include <prompter/transcriptprompter.h>
#include <prompter/widgetprompter.h>

#include <QApplication>

int main(int argc, char **argv)
{
    kv::intake::registerIntakeScheme(); // before the application: the intake page's scheme
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(KV_CLIENT_VERSION));
    kv::prompt::installWindowTranscript();
    // Unattended runs (tests of the real program) keep a transcript instead of boxes.
    const QString transcript = kv::prompt::TranscriptPrompter::pathFromEnvironment();
    std::unique_ptr<kv::prompt::Prompter> prompter;
    if (transcript.isEmpty())
        prompter = std::make_unique<kv::prompt::WidgetPrompter>();
    else
        prompter = std::make_unique<kv::prompt::TranscriptPrompter>(transcript);

    kv::program::ProgramContext context(QStringLiteral("KvClient"), *prompter);

    kv::client::ClientProgramOptions options;
    options.programFolder = QCoreApplication::applicationDirPath();
    options.arguments = app.arguments().mid(1);
    options.context = &context;
    kv::client::ClientProgram program(options);
    if (!program.start())
        return program.exitCode();
    return app.exec();
}
