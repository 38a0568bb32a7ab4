#pragma once

#include <generator/workthread.h>

#include <QStringList>

namespace kv::registry {
class Registry;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::statusgen {

class TForm1;

// One run of KvStatusGen over the registry stand-in: finds the status root
// (IspRootDir) and the server folder, opens the database, and runs the
// generator with the window's status and log. Messages that would open a
// dialog go to the prompter, or unattended to the scheduler at level 5.
// Returns the program's exit code: 0 when the run went through.
int runStatusGenProgram(const registry::Registry &registry, TForm1 &form, prompt::Prompter &prompter);

} // namespace kv::statusgen
