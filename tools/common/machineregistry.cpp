/*
 * Finds the machine-wide settings file, checks it and builds a program context on it.
 * machineProgramContext() joins the two other functions and passes on a null registry with the
 * reason when the file is refused.
 */
#include "machineregistry.h"

#include "trustedpath.h"

#include <program/programcontext.h>
#include <registry/iniregistry.h>

#include <QDir>
#include <QFileInfo>

namespace kv::tools {

QString machineRegistryFilePath()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // Empty entries are skipped, so ":/a:/b" gives "/a"; an unset or empty variable leads to the
    // XDG default.
    QString first = dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    if (first.isEmpty())
        first = QStringLiteral("/etc/xdg");
    return first + QStringLiteral("/Orvanel/Kelvaro 5.ini");
}

std::unique_ptr<registry::Registry> openMachineRegistry(const QString &filePath, QString *why)
{
    if (!QFileInfo(filePath).isFile()) {
        if (why)
            *why = QStringLiteral("%1 does not exist.").arg(filePath);
        return nullptr;
    }
    // The check comes before the file is read, so a refused file supplies no settings.
    if (auto trusted = checkNotReplaceable(filePath); !trusted) {
        if (why)
            *why = trusted.error();
        return nullptr;
    }
    return std::make_unique<registry::IniRegistry>(filePath);
}

std::unique_ptr<program::ProgramContext> machineProgramContext(const QString &title, prompt::Prompter &prompter)
{
    QString why;
    // A statement of its own, because `why` must be filled before it is passed on; within one call
    // the order of arguments is not fixed.
    auto machine = openMachineRegistry(machineRegistryFilePath(), &why);
    return std::make_unique<program::ProgramContext>(title, prompter, std::move(machine), why);
}

} // namespace kv::tools
