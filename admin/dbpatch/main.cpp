// KvDbPatch: brings the database up to the structure this version needs.
#include "patchcontroller.h"
#include "patchform.h"
#include "patchoptions.h"

#include <registry/iniregistry.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    using namespace kv::dbpatch;
    const PatchOptions options = parseSwitches(app.arguments().mid(1));
    const QString programDir = QCoreApplication::applicationDirPath();
    kv::registry::IniRegistry registry;
    auto udl = dataLinkPath(options, registry, programDir);
    if (!udl) {
        QMessageBox::critical(nullptr, QStringLiteral("Database Update"),
                              QString(udl.error()).replace(QLatin1Char('\r'), QString()));
        return 1;
    }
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
