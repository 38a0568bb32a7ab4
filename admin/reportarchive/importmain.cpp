// KvReportImport: installs reports from a report archive into this
// installation's catalogue and reports folder.
// KvReportImport [<archive>] [/R] [/A]
#include "archivetexts.h"
#include "importform.h"

#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::reportarchive::texts::importTitle());
    kv::prompt::WidgetPrompter prompter;
    kv::registry::IniRegistry registry;
    auto folder = kv::ServerFolder::fromRegistry(registry);
    kv::reportarchive::ReportImporter importer(folder ? folder->path() : QString());
    if (auto opened = importer.open(); !opened) {
        prompter.error(kv::reportarchive::texts::importTitle(), opened.error());
        return 1;
    }
    kv::reportarchive::TfrmReportImport form(importer, prompter);
    prompter.setParent(&form);
    form.resize(520, 420);
    form.show();
    form.applySwitches(kv::reportarchive::readImportCommandLine(QApplication::arguments().mid(1)));
    return app.exec();
}
