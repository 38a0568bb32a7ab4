/*
 * Checks the first argument before building the message window, so a missing file ends in an error
 * box and exit code 1.
 */
#include "mailviewerprogram.h"

#include <mailview/frmemailview.h>
#include <prompter/prompter.h>

#include <QFileInfo>

namespace kv::mailviewer {

QString missingMessageText() { return QStringLiteral("Unable to locate e-mail to display."); }

int runMailViewer(const QStringList &arguments, launch::Launcher &launcher, prompt::Prompter &prompter, bool modal)
{
    // first() needs a non-empty list, hence the order of the tests; isFile() also turns down a
    // folder.
    if (arguments.isEmpty() || !QFileInfo(arguments.first()).isFile()) {
        prompter.error(QStringLiteral("Kelvaro E-Mail Viewer"), missingMessageText());
        return 1;
    }
    mailview::TfrmEmailView view(launcher, prompter);
    if (!modal)
        return view.loadMessageFile(arguments.first()) ? 0 : 1;
    view.ShowMessageFile(arguments.first());
    return 0;
}

} // namespace kv::mailviewer
