/*
 * Turns the server folder named in the registry into a local path and writes such names back.
 * Reading goes from the registry value through the path rules to a mapper, and fromStored joins
 * mapped path and mapper into one ServerFolder. Writing uses the same keys and value names, so
 * what is written here can be read back here.
 */
#include "serverfolder.h"

#include <registry/registry.h>

#include <QDir>

namespace kv {

namespace {
const QString kPrefixValue = QStringLiteral("Prefix");
const QString kFolderValue = QStringLiteral("Folder");
} // namespace

ServerFolder ServerFolder::fromStored(const QString &stored, const fs::StoredPathMapper &mapper)
{
    // Blank text gives the null folder before the mapper is asked; otherwise a separator would be
    // added to nothing.
    if (stored.trimmed().isEmpty())
        return {};
    return ServerFolder(fs::withTrailingSeparator(mapper.toLocal(stored)), mapper);
}

Result<ServerFolder> ServerFolder::fromRegistry(const registry::Registry &registry)
{
    return fromRegistry(registry, registry::productKey());
}

Result<ServerFolder> ServerFolder::fromRegistry(const registry::Registry &registry, const QString &productKey)
{
    const auto value = registry.readString(productKey, registry::serverDirValue());
    if (!value || value->trimmed().isEmpty())
        return makeError(ErrorKind::NotConfigured,
                         QStringLiteral("The server folder is not set (value %1 under %2 is missing). "
                                        "Run the configuration utility to set it.")
                             .arg(registry::serverDirValue(), productKey));
    return fromStored(*value, storedPathMapper(registry));
}

QString ServerFolder::pathWithoutSeparator() const
{
    // The size test keeps the root: "/srv/kelvaro/" becomes "/srv/kelvaro", but "/" stays "/".
    if (m_path.size() > 1 && m_path.endsWith(QLatin1Char('/')))
        return m_path.chopped(1);
    return m_path;
}

QString ServerFolder::filePath(const QString &relative) const
{
    QString rest = relative;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // m_path already ends with '/', so leading separators are removed: "\Runtime\a" is joined as
    // "Runtime/a".
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return m_path + rest;
}

QString ServerFolder::runtimeFolder() const { return filePath(QStringLiteral("Runtime")); }

QString pathRulesKey() { return QStringLiteral("\\SOFTWARE\\Orvanel\\Stored Paths"); }

fs::StoredPathMapper storedPathMapper(const registry::Registry &registry)
{
    QList<fs::PathPrefixRule> rules;
    const QString key = pathRulesKey();
    for (const QString &name : registry.subKeys(key)) {
        const QString ruleKey = key + QLatin1Char('\\') + name;
        const auto prefix = registry.readString(ruleKey, kPrefixValue);
        const auto folder = registry.readString(ruleKey, kFolderValue);
        // Both values must hold more than blanks; they are trimmed before they become a rule.
        if (prefix && folder && !prefix->trimmed().isEmpty() && !folder->trimmed().isEmpty())
            rules.append({prefix->trimmed(), folder->trimmed()});
    }
    return fs::StoredPathMapper(std::move(rules));
}

Result<void> writePathRule(registry::Registry &registry, const QString &name, const fs::PathPrefixRule &rule)
{
    const QString ruleKey = pathRulesKey() + QLatin1Char('\\') + name;
    // If this write fails, the folder is not written. A new rule left with a prefix alone is
    // passed over by storedPathMapper.
    if (auto r = registry.writeString(ruleKey, kPrefixValue, rule.windowsPrefix); !r)
        return r;
    return registry.writeString(ruleKey, kFolderValue, rule.localFolder);
}

Result<void> writeServerFolder(registry::Registry &registry, const ServerFolder &folder)
{
    // A null folder would store a blank value, which fromRegistry reports as not configured.
    if (folder.isNull())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No server folder is named."));
    return registry.writeString(registry::productKey(), registry::serverDirValue(),
                                QDir::toNativeSeparators(folder.pathWithoutSeparator()));
}

} // namespace kv
