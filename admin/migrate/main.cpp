// KvMigrate: moves a version-4 installation into this version's server folder.
#include "migratewizard.h"

#include <prompter/widgetprompter.h>
#include <program/programcontext.h>

#include <QApplication>
#include <QSysInfo>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvMigrate"));
    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext program(QStringLiteral("KvMigrate"), prompter);
    kv::migrate::TData data(*program.registry());
    kv::migrate::WizardContext context;
    context.data = &data;
    context.prompter = &prompter;
    context.computer = QSysInfo::machineHostName();
    context.user = QString::fromLocal8Bit(qgetenv("USER"));
    // The finish page writes its value when it goes, which is when the window goes.
    auto *form = new kv::migrate::TForm1(context);
    form->setAttribute(Qt::WA_DeleteOnClose);
    prompter.setParent(form);
    form->resize(620, 460);
    form->show();
    return app.exec();
}
