#include "mainform.h"

#include <scheduler/schedulercore.h>
#include <scheduler/schedulerdata.h>

#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

#include <QApplication>
#include <QMessageBox>

namespace {

// The switch "once" after "-", "/" or "\", in any case.
bool hasOnceSwitch(const QStringList &arguments)
{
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
    const kv::registry::IniRegistry registry;
    auto serverFolder = kv::ServerFolder::fromRegistry(registry);
    if (!serverFolder) {
        QMessageBox::critical(nullptr, QStringLiteral("KvScheduler"),
                              QStringLiteral("Unable to configure from this machine.  Please install a Kelvaro client first"));
        return 1;
    }
    TMainData::Options options;
    options.serverFolder = serverFolder.value();
    options.programDir = QCoreApplication::applicationDirPath();
    auto data = TMainData::create(options);
    if (!data) {
        QMessageBox::warning(nullptr, QStringLiteral("KvScheduler"), data.error());
        return 1;
    }
    SchedulerCore::Options coreOptions;
    coreOptions.once = hasOnceSwitch(app.arguments());
    SchedulerCore core(*data.value(), coreOptions);
    int rc;
    {
        TMainForm form(core);
        form.FormCreate();
        form.show();
        rc = app.exec();
        form.FormDestroy();
    }
    return rc;
}
