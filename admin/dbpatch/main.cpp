// KvDbPatch: brings the database up to the structure this version needs.
#include "patchcontroller.h"
#include "patchform.h"
#include "patchoptions.h"

#include <prompter/widgetprompter.h>
#include <program/programcontext.h>

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kv::prompt::installWindowTranscript();
    using namespace kv::dbpatch;
    const PatchOptions options = parseSwitches(app.arguments().mid(1));
    const QString programDir = QCoreApplication::applicationDirPath();
    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext context(QStringLiteral("Database Update"), prompter);
    auto udl = dataLinkPath(options, *context.registry(), programDir);
    if (!udl)
        return context.fail(udl.error());
    PatchController controller(options, *udl, definitionPath(options, programDir));
    TForm1 form(controller);
    form.show();
    // The work starts once the window is up, as a message to itself.
    if (options.generate)
        QTimer::singleShot(0, &form, &TForm1::wmGenerate);
    else if (options.autoRun)
        QTimer::singleShot(0, &form, &TForm1::wmAutoRun);
    return app.exec();
}
