/*
 * Keeps registry keys and values in an INI file through QSettings. Each operation first turns the
 * key path into a group and the value name into its stored spelling, both matched without regard
 * to case, and only then opens that group. Lookups sync first, so they see what other processes
 * have written; changes end in flush(), which reports the QSettings status as a Result. Groups are
 * opened from the root, one at a time, so findGroup(), groupForWrite() and findValueName() must
 * not be called while a GroupScope is open.
 */
#include "iniregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kv::registry {

namespace {

const QString kOtherGroup = QStringLiteral("Other");

// "\SOFTWARE\Orvanel\Kelvaro 5\Modules" -> {"SOFTWARE","Orvanel","Kelvaro 5","Modules"}
QStringList splitKeyPath(const QString &keyPath)
{
    // Either slash separates components, and empty parts are skipped, so leading, doubled or
    // trailing separators make no difference.
    QString path = keyPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Components as stored: relative to the product key, or under "Other".
QStringList storedComponents(const QString &keyPath)
{
    const QStringList parts = splitKeyPath(keyPath);
    const QStringList product = splitKeyPath(productKey());
    // A path shorter than the product key cannot lie under it; this test also keeps parts[i] in
    // range.
    bool underProduct = parts.size() >= product.size();
    for (int i = 0; underProduct && i < product.size(); ++i)
        underProduct = parts[i].compare(product[i], Qt::CaseInsensitive) == 0;
    // With a product key of three components, a path of four leaves one. The product key itself
    // leaves an empty list, which stands for the root group.
    if (underProduct)
        return parts.mid(product.size());
    QStringList stored{kOtherGroup};
    stored += parts;
    return stored;
}

// QSettings keeps a product key's own values in the general section; a group
// cannot hold an empty name, so the root is the empty group.
struct GroupScope {
    GroupScope(QSettings &s, const QString &group) : settings(s)
    {
        if (!group.isEmpty())
            settings.beginGroup(group);
    }
    // One endGroup() undoes the whole beginGroup(), even for a path such as A/B. The test looks at
    // the current group, so a scope for the root opened inside another scope would close the outer
    // one.
    ~GroupScope()
    {
        if (!settings.group().isEmpty())
            settings.endGroup();
    }
    QSettings &settings;
};

} // namespace

IniRegistry::IniRegistry() : IniRegistry(defaultFilePath()) {}

IniRegistry::IniRegistry(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
IniRegistry::~IniRegistry() = default;

QString IniRegistry::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable and an empty one both lead to the folder in the user's home.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Orvanel/Kelvaro 5.ini");
}

QString IniRegistry::filePath() const { return m_settings->fileName(); }

// Walks down one component at a time, replacing each with its spelling in the file. The product
// key has no components and gives an empty string, which is a found key and not the same as
// nullopt.
std::optional<QString> IniRegistry::findGroup(const QString &keyPath) const
{
    m_settings->sync();
    QString group;
    for (const QString &part : storedComponents(keyPath)) {
        GroupScope scope(*m_settings, group);
        std::optional<QString> match;
        for (const QString &child : m_settings->childGroups()) {
            if (child.compare(part, Qt::CaseInsensitive) == 0) {
                match = child;
                // An exact spelling ends the search; until one turns up, a match that differs only
                // in case is kept.
                if (child == part)
                    break;
            }
        }
        if (!match)
            return std::nullopt;
        group = group.isEmpty() ? *match : group + QLatin1Char('/') + *match;
    }
    return group;
}

QString IniRegistry::groupForWrite(const QString &keyPath) const
{
    QString group;
    bool existing = true;
    for (const QString &part : storedComponents(keyPath)) {
        QString name = part;
        // Once a component is missing, nothing below it can exist, so the remaining names are
        // taken as the caller spelled them.
        if (existing) {
            GroupScope scope(*m_settings, group);
            existing = false;
            for (const QString &child : m_settings->childGroups()) {
                if (child.compare(part, Qt::CaseInsensitive) == 0) {
                    name = child;
                    existing = true;
                    break;
                }
            }
        }
        group = group.isEmpty() ? name : group + QLatin1Char('/') + name;
    }
    return group;
}

// Opens the group itself, so callers pass the full group path and open their own scope only
// afterwards.
std::optional<QString> IniRegistry::findValueName(const QString &group, const QString &name) const
{
    GroupScope scope(*m_settings, group);
    std::optional<QString> match;
    for (const QString &key : m_settings->childKeys()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            match = key;
            if (key == name)
                break;
        }
    }
    return match;
}

std::optional<QString> IniRegistry::readString(const QString &keyPath, const QString &name) const
{
    const auto group = findGroup(keyPath);
    if (!group)
        return std::nullopt;
    const auto stored = findValueName(*group, name);
    if (!stored)
        return std::nullopt;
    GroupScope scope(*m_settings, *group);
    return m_settings->value(*stored).toString();
}

Result<void> IniRegistry::writeString(const QString &keyPath, const QString &name, const QString &value)
{
    // QSettings takes a slash in a key as a group separator, so a value named "A/B" would land as
    // B in a sub key A. An empty name cannot be stored at all.
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Invalid registry value name \"%1\"").arg(name));
    m_settings->sync();
    const QString group = groupForWrite(keyPath);
    // Writing "left" where "Left" exists overwrites "Left" instead of adding a second value.
    const QString stored = findValueName(group, name).value_or(name);
    {
        GroupScope scope(*m_settings, group);
        m_settings->setValue(stored, value);
    }
    return flush();
}

QStringList IniRegistry::subKeys(const QString &keyPath) const
{
    const auto group = findGroup(keyPath);
    if (!group)
        return {};
    GroupScope scope(*m_settings, *group);
    QStringList keys = m_settings->childGroups();
    // The group of foreign keys sits at the root of the file but is no sub key of the product key.
    // Deeper down, a key of that name is an ordinary one and stays listed.
    if (group->isEmpty())
        keys.removeAll(kOtherGroup);
    return keys;
}

QStringList IniRegistry::valueNames(const QString &keyPath) const
{
    const auto group = findGroup(keyPath);
    if (!group)
        return {};
    GroupScope scope(*m_settings, *group);
    return m_settings->childKeys();
}

// QSettings knows a group only through the values in it, so a key exists while it or a sub key
// holds a value; the product key itself is always found.
bool IniRegistry::keyExists(const QString &keyPath) const { return findGroup(keyPath).has_value(); }

Result<void> IniRegistry::deleteValue(const QString &keyPath, const QString &name)
{
    const auto group = findGroup(keyPath);
    // Deleting what is not there succeeds without a flush.
    if (!group)
        return {};
    const auto stored = findValueName(*group, name);
    if (!stored)
        return {};
    {
        GroupScope scope(*m_settings, *group);
        m_settings->remove(*stored);
    }
    return flush();
}

Result<void> IniRegistry::deleteKey(const QString &keyPath)
{
    const auto group = findGroup(keyPath);
    if (!group)
        return {};
    if (group->isEmpty()) {
        // The product key itself: clear everything but the foreign keys.
        for (const QString &key : m_settings->childKeys())
            m_settings->remove(key);
        // childGroups() returns a list of its own, so removing groups does not disturb the loop.
        for (const QString &child : m_settings->childGroups())
            if (child != kOtherGroup)
                m_settings->remove(child);
    } else {
        // No scope is open here, so the full path counts from the root; the sub keys go with it.
        m_settings->remove(*group);
    }
    return flush();
}

Result<void> IniRegistry::flush()
{
    // The folder is made first, so failing to create it gets an error that names the folder. An
    // existing folder is fine.
    const QString dir = QFileInfo(m_settings->fileName()).absolutePath();
    if (!QDir().mkpath(dir))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folder %1 for the registry file").arg(dir));
    // status() is read after sync(), since the write happens there and its errors show only then.
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write the registry file %1: access denied").arg(m_settings->fileName()));
    case QSettings::FormatError:
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The registry file %1 is not a valid INI file").arg(m_settings->fileName()));
    }
    return {};
}

} // namespace kv::registry
