#pragma once

#include <core/result.h>

#include <QString>

#include <memory>

namespace kv::program {
class ProgramContext;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::registry {
class Registry;
}

namespace kv::tools {

// The machine-wide part of the registry stand-in (what Windows keeps under
// HKEY_LOCAL_MACHINE): the same INI form as the per-user file, kept in the
// system's configuration folder, "/etc/xdg/Orvanel/Kelvaro 5.ini" (the first
// folder of XDG_CONFIG_DIRS), which only the administrator can change. The
// loader, the installation wrapper, the server tools and the quick update read
// the server folder and their other settings from here only, so that no user can point them at a
// folder of his own.
QString machineRegistryFilePath();

// The machine-wide registry; nullptr when its file is missing or may be
// changed by users other than its owner (then nothing in it can be trusted).
// `why` receives the reason.
std::unique_ptr<registry::Registry> openMachineRegistry(const QString &filePath, QString *why = nullptr);

// The program context of a tool that follows the machine-wide registry only:
// its server folder is an error of kind NotConfigured when the file is
// missing or untrusted (registryProblem() says why), and is otherwise read
// with the path rules of that file.
std::unique_ptr<program::ProgramContext> machineProgramContext(const QString &title, prompt::Prompter &prompter);

} // namespace kv::tools
