// KvReportExport: writes chosen reports of this installation's catalogue,
// with their layout files, into a report archive.
#include "archivetexts.h"
#include "exportform.h"

#include <program/widgetprogram.h>

int main(int argc, char **argv)
{
    kv::program::WidgetProgram program(argc, argv, kv::reportarchive::texts::exportCaption());
    kv::reportarchive::ReportExporter exporter(program.context().serverPath());
    if (auto opened = exporter.open(); !opened)
        return program.context().fail(opened.error());
    kv::reportarchive::TfrmReportExport form(exporter, program.prompter());
    form.resize(420, 480);
    return program.run(form);
}
