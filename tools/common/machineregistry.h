#pragma once

#include <core/result.h>

#include <QString>

#include <memory>

namespace kv::registry {
class Registry;
}

namespace kv::tools {

// The machine-wide part of the registry stand-in (what Windows keeps under
// HKEY_LOCAL_MACHINE): the same INI form as the per-user file, kept in the
// system's configuration folder, "/etc/xdg/Orvanel/Kelvaro 5.ini" (the first
// folder of XDG_CONFIG_DIRS), which only the administrator can change. The
// loader, the installation wrapper and the quick update read the server folder
// and their other settings from here only, so that no user can point them at a
// folder of his own.
QString machineRegistryFilePath();

// The machine-wide registry; nullptr when its file is missing or may be
// changed by users other than its owner (then nothing in it can be trusted).
// `why` receives the reason.
std::unique_ptr<registry::Registry> openMachineRegistry(const QString &filePath, QString *why = nullptr);

// `ServerDir` under the product key, with '/' separators and a trailing '/';
// empty when missing or blank.
QString machineServerDir(const registry::Registry &machine);

} // namespace kv::tools
