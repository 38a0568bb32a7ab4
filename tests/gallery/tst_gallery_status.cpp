// Gallery picture of the status generator's window during a run.

#include "gallery.h"

#include <clientprogramfixture.h>

#include <kvstatusgen/statusgenform.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvtest {

// Takes a picture of the status generator's window with one status message in it; the log path
// lies in a temporary folder, declared before the form so that it is removed after it.
TEST(GalleryStatus, StatusGeneratorWindow)
{
    widgetApplication();
    QTemporaryDir dir;
    kv::statusgen::TForm1::Options options;
    options.logPath = dir.filePath(QStringLiteral("KvStatusGen.log"));
    options.gui = true;
    options.version = QStringLiteral("5.0.0");
    kv::statusgen::TForm1 form(options);
    form.StatusMessage(QStringLiteral("Evaluating Contacts/Building Pages"), true);
    save(form, QStringLiteral("TForm1-KvStatusGen"), QSize(360, 190));
}

} // namespace kvtest
