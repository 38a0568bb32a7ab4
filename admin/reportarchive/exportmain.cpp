// KvReportExport: writes chosen reports of this installation's catalogue,
// with their layout files, into a report archive.
#include "archivetexts.h"
#include "exportform.h"

#include <program/programcontext.h>
#include <prompter/widgetprompter.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::reportarchive::texts::exportCaption());
    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext context(kv::reportarchive::texts::exportCaption(), prompter);
    kv::reportarchive::ReportExporter exporter(context.serverPath());
    if (auto opened = exporter.open(); !opened)
        return context.fail(opened.error());
    kv::reportarchive::TfrmReportExport form(exporter, prompter);
    prompter.setParent(&form);
    form.resize(420, 480);
    form.show();
    return app.exec();
}
