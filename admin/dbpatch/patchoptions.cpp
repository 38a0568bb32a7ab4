/*
 * Turns the command line into PatchOptions, and those into the paths of the data link and the
 * definition file. dataLinkPath() tries the named file, the master link, the local link and the
 * server folder in that order of precedence, and gives the same error wherever the search ends
 * empty. definitionPath() has no error of its own: it returns a path even when no such file
 * exists, and loading it then fails.
 */
#include "patchoptions.h"

#include <fs/fileresolver.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>

#include <QDir>
#include <QFileInfo>

namespace kv::dbpatch {

namespace {

// "/name" only, or any of "/", "-", "\" when `anyPrefix`.
bool isSwitch(const QString &argument, QLatin1String name, bool anyPrefix)
{
    // The exact length is checked first, so at(0) is never read from an empty argument and
    // "/autorun" does not pass for "auto".
    if (argument.size() != name.size() + 1)
        return false;
    const QChar p = argument.at(0);
    const bool prefixOk = p == QLatin1Char('/') || (anyPrefix && (p == QLatin1Char('-') || p == QLatin1Char('\\')));
    return prefixOk && argument.mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

QString valueOf(const QString &argument, QLatin1String name)
{
    // Only the head is matched without case; the value stays as typed, so "/UDL=D:\Data.udl" gives
    // "D:\Data.udl". No match and an empty value both return an empty string, which
    // parseSwitches() takes as not given.
    const QString head = QLatin1Char('/') + name + QLatin1Char('=');
    return argument.startsWith(head, Qt::CaseInsensitive) ? argument.mid(head.size()) : QString();
}

std::optional<QString> findIn(const QString &folder, const QString &name)
{
    // An empty folder name could stand for the current directory, which must not be searched, so
    // it counts as not found.
    if (folder.isEmpty())
        return std::nullopt;
    return fs::defaultFileResolver().find(folder, name);
}

} // namespace

PatchOptions parseSwitches(const QStringList &arguments)
{
    PatchOptions o;
    // Switches for different fields combine, and for the same field the last one wins: "/local
    // /kv4" leaves Version4.
    for (const QString &a : arguments) {
        if (isSwitch(a, QLatin1String("local"), false))
            o.source = PatchOptions::Source::Local;
        else if (isSwitch(a, QLatin1String("kv32"), false))
            o.source = PatchOptions::Source::Version3;
        else if (isSwitch(a, QLatin1String("kv4"), false))
            o.source = PatchOptions::Source::Version4;
        else if (isSwitch(a, QLatin1String("master"), false))
            o.generate = true;
        else if (isSwitch(a, QLatin1String("auto"), false))
            o.autoRun = true;
        else if (isSwitch(a, QLatin1String("relaxed"), true))
            o.relaxed = true;
        else if (isSwitch(a, QLatin1String("forceviews"), true))
            o.forceViews = true;
        else if (const QString v = valueOf(a, QLatin1String("udl")); !v.isEmpty())
            o.udlPath = v;
        else if (const QString v = valueOf(a, QLatin1String("definition")); !v.isEmpty())
            o.definitionPath = v;
    }
    return o;
}

QString missingUdlMessage()
{
    return QStringLiteral("Unable to continue.\r\n\r\nMissing UDL in server configuration directory.");
}

Result<QString> dataLinkPath(const PatchOptions &options, const registry::Registry &registry, const QString &programDir)
{
    const auto missing = [] { return makeError(missingUdlMessage()); };
    // A named file ends the search even when it does not exist. Falling back to another place
    // could patch a database the user did not mean.
    if (!options.udlPath.isEmpty()) {
        if (!QFileInfo::exists(options.udlPath))
            return missing();
        return QFileInfo(options.udlPath).absoluteFilePath();
    }
    // Tested before the source, so "/master" together with "/kv4" still uses master.udl.
    if (options.generate) {
        // The reference database of a generation run sits beside the program.
        if (auto found = findIn(programDir, QStringLiteral("master.udl")))
            return *found;
        return missing();
    }
    if (options.source == PatchOptions::Source::Local) {
        if (auto found = findIn(programDir, QStringLiteral("KVDBPATCH.UDL")))
            return *found;
        return missing();
    }
    QString key = registry::productKey();
    QStringList candidates{QStringLiteral("KVCONFIG.UDL")};
    if (options.source == PatchOptions::Source::Version3) {
        key = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 3");
        // The order is the preference, as the loop below returns the first name found.
        candidates = {QStringLiteral("KVCONFIG32.UDL"), QStringLiteral("KVCONFIG31.UDL"), QStringLiteral("KVCONFIG.UDL")};
    } else if (options.source == PatchOptions::Source::Version4) {
        key = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4");
        candidates = {QStringLiteral("KVCONFIG4.UDL")};
    }
    const auto serverFolder = ServerFolder::fromRegistry(registry, key);
    if (!serverFolder)
        return missing();
    // Looked up like a file name instead of joined to the path, so the folder's case on disk does
    // not matter.
    const auto configuration = findIn(serverFolder->path(), QStringLiteral("configuration"));
    if (!configuration)
        return missing();
    for (const QString &name : candidates) {
        if (auto found = findIn(*configuration, name))
            return *found;
    }
    return missing();
}

QString definitionPath(const PatchOptions &options, const QString &programDir)
{
    if (!options.definitionPath.isEmpty())
        return QFileInfo(options.definitionPath).absoluteFilePath();
    if (auto found = findIn(programDir, QStringLiteral("masterdatabase.xml")))
        return *found;
    // The expected path is returned although nothing was found, so that the load error can name
    // it.
    return QDir(programDir).filePath(QStringLiteral("masterdatabase.xml"));
}

} // namespace kv::dbpatch
