/*
 * Looks up settings in the "name=value" lines of a group's text and turns the values found into
 * booleans and integers. readSettingsGroup asks a source, the database table or the in-memory map,
 * for the text and wraps it in a SettingsGroup, whose lookups scan the lines from the top. A
 * missing row and a failed read stay apart: the first becomes an empty group, so lookups give
 * their fallbacks, the second an error.
 */
#include "settingsgroup.h"

#include <core/exception.h>
#include <db/connection.h>

namespace kv::services {

SettingsGroup::SettingsGroup(const QString &text) : m_lines(TConfigureKelvaroSettings::SplitSettingsText(text)) {}

std::optional<QString> SettingsGroup::value(const QString &name) const
{
    for (const QString &line : m_lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" or starting with it is passed over. The name is compared with its
        // blanks, so a line "Port =25" does not answer to "Port"; "A=b=c" gives "b=c" for "A".
        if (eq > 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

QString SettingsGroup::valueOr(const QString &name, const QString &fallback) const
{
    return value(name).value_or(fallback);
}

bool SettingsGroup::hasContent() const
{
    for (const QString &line : m_lines)
        if (!line.trimmed().isEmpty())
            return true;
    return false;
}

SettingsGroup SettingsGroup::merged(const SettingsGroup &first, const SettingsGroup &second)
{
    SettingsGroup result;
    result.m_lines = first.m_lines + second.m_lines;
    return result;
}

bool settingBool(const std::optional<QString> &value, bool fallback)
{
    if (!value)
        return fallback;
    const QString t = value->trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Only a whole number counts: "0.5", "1e3" or "nan" are no boolean
    // text, so they give the key's default like any other unreadable value.
    bool ok = false;
    const qlonglong number = t.toLongLong(&ok, 10);
    if (!ok)
        return fallback;
    return number != 0;
}

int settingInt(const std::optional<QString> &value, int fallback)
{
    if (!value)
        return fallback;
    bool ok = false;
    // A number outside the range of int fails to convert, so "3000000000" gives the fallback, not
    // a wrapped value.
    const int v = value->trimmed().toInt(&ok, 10);
    return ok ? v : fallback;
}

// The store shares the caller's connection without owning it.
GlobalSettingsTable::GlobalSettingsTable(db::Connection &connection)
    : m_store(std::shared_ptr<db::Connection>(std::shared_ptr<db::Connection>(), &connection), nullptr)
{
}

Result<std::optional<QString>> GlobalSettingsTable::groupText(const QString &group)
{
    try {
        if (!m_store.ReloadGroup(group))
            return std::optional<QString>();
        return std::optional<QString>(m_store.GetSettingGroupText(group));
    } catch (const Exception &e) {
        return makeError(ErrorKind::Database, e.message());
    }
}

Result<std::optional<QString>> MemorySettingsGroups::groupText(const QString &group)
{
    // set() stores the keys in upper case, so the lookup must fold the name the same way.
    const auto it = m_groups.constFind(group.toUpper());
    if (it == m_groups.constEnd())
        return std::optional<QString>();
    return std::optional<QString>(*it);
}

Result<SettingsGroup> readSettingsGroup(SettingsGroupSource &source, const QString &group)
{
    auto text = source.groupText(group);
    if (!text)
        return text.failure().reworded(QStringLiteral("Cannot read the %1 settings: %2").arg(group, text.error()));
    return SettingsGroup(text->value_or(QString()));
}

} // namespace kv::services
