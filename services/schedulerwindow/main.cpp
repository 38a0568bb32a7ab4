/*
 * Starts the scheduler window in dependency order: application, prompter, program context, data,
 * core and then the form, each needing something built before it. A missing server folder or a
 * failed data setup ends the program before any window appears.
 */
#include "mainform.h"

#include <scheduler/schedulercore.h>
#include <scheduler/schedulerdata.h>

#include <program/programcontext.h>
#include <prompter/widgetprompter.h>

#include <QApplication>

namespace {

// The switch "once" after "-", "/" or "\", in any case.
bool hasOnceSwitch(const QStringList &arguments)
{
    // mid(1) skips the program's own path. "/ONCE" matches because its first character is a listed
    // prefix and the rest compares equal to "once"; "--once" does not, since "-once" is left.
    for (const QString &a : arguments.mid(1))
        if (a.size() > 1 && QStringLiteral("-/\\").contains(a[0]) && a.mid(1).compare(QLatin1String("once"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace kv::scheduler;
    QApplication app(argc, argv);
    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext context(QStringLiteral("KvScheduler"), prompter);
    if (!context.serverFolder())
        return context.fail(QStringLiteral("Unable to configure from this machine.  Please install a Kelvaro client first"));
    TMainData::Options options;
    options.serverFolder = context.serverFolder().value();
    options.programDir = QCoreApplication::applicationDirPath();
    auto data = TMainData::create(options);
    if (!data) {
        prompter.warning(context.title(), data.error());
        return 1;
    }
    SchedulerCore::Options coreOptions;
    coreOptions.once = hasOnceSwitch(app.arguments());
    SchedulerCore core(*data.value(), coreOptions);
    int rc;
    {
        // The inner block destroys the form while the core it refers to still exists.
        TMainForm form(core);
        form.FormCreate();
        form.show();
        rc = app.exec();
        form.FormDestroy();
    }
    return rc;
}
