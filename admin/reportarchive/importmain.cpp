// KvReportImport: installs reports from a report archive into this
// installation's catalogue and reports folder.
// KvReportImport [<archive>] [/R] [/A]
#include "archivetexts.h"
#include "importform.h"

#include <program/programcontext.h>
#include <prompter/widgetprompter.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::reportarchive::texts::importTitle());
    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext context(kv::reportarchive::texts::importTitle(), prompter);
    kv::reportarchive::ReportImporter importer(context.serverPath());
    if (auto opened = importer.open(); !opened)
        return context.fail(opened.error());
    kv::reportarchive::TfrmReportImport form(importer, prompter);
    prompter.setParent(&form);
    form.resize(520, 420);
    form.show();
    form.applySwitches(kv::reportarchive::readImportCommandLine(QApplication::arguments().mid(1)));
    return app.exec();
}
