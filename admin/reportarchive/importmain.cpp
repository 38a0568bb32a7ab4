// KvReportImport: installs reports from a report archive into this
// installation's catalogue and reports folder.
// KvReportImport [<archive>] [/R] [/A]
#include "archivetexts.h"
#include "importform.h"

#include <program/widgetprogram.h>

int main(int argc, char **argv)
{
    kv::program::WidgetProgram program(argc, argv, kv::reportarchive::texts::importTitle());
    kv::reportarchive::ReportImporter importer(program.context().serverPath());
    if (auto opened = importer.open(); !opened)
        return program.context().fail(opened.error());
    kv::reportarchive::TfrmReportImport form(importer, program.prompter());
    form.resize(520, 420);
    // The switches are applied once the window is up, its boxes over it.
    program.prompter().setParent(&form);
    form.show();
    form.applySwitches(kv::reportarchive::readImportCommandLine(QApplication::arguments().mid(1)));
    return program.run(form);
}
