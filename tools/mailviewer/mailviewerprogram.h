#pragma once
// What KvMailViewer does once its splash window is visible: open the message
// file named by the first argument in the message window, or say that there
// is none. Later arguments are ignored.
#include <QStringList>

namespace kv::launch { class Launcher; }
namespace kv::prompt { class Prompter; }

namespace kv::mailviewer {


QString missingMessageText();

// `arguments` without the program name. Answers the program's exit code.
// With `modal` false the window is only loaded (for tests).
int runMailViewer(const QStringList &arguments, launch::Launcher &launcher, prompt::Prompter &prompter,
                  bool modal = true);

} // namespace kv::mailviewer
