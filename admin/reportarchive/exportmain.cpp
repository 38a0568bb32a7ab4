// KvReportExport: writes chosen reports of this installation's catalogue,
// with their layout files, into a report archive.
#include "archivetexts.h"
#include "exportform.h"

#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::reportarchive::texts::exportCaption());
    kv::prompt::WidgetPrompter prompter;
    kv::registry::IniRegistry registry;
    auto folder = kv::ServerFolder::fromRegistry(registry);
    kv::reportarchive::ReportExporter exporter(folder ? folder->path() : QString());
    if (auto opened = exporter.open(); !opened) {
        prompter.error(kv::reportarchive::texts::exportCaption(), opened.error());
        return 1;
    }
    kv::reportarchive::TfrmReportExport form(exporter, prompter);
    prompter.setParent(&form);
    form.resize(420, 480);
    form.show();
    return app.exec();
}
