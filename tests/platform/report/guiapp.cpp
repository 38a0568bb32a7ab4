#include "guiapp.h"

#include <QGuiApplication>

namespace kvtest {
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "tst_platform_report";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv); // lives until the test program ends
    }
}
} // namespace kvtest
