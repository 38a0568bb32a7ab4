#pragma once

#include <core/result.h>

#include <settings/kelvarosettings.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::services {

// One settings group: the "name=value" lines of a `GlobalSettings` row. Names
// match without regard to case; the first line of a name wins; the value is
// everything after the first "=" as stored.
class SettingsGroup {
public:
    SettingsGroup() = default;
    explicit SettingsGroup(const QString &text);

    std::optional<QString> value(const QString &name) const;
    QString valueOr(const QString &name, const QString &fallback = {}) const;
    // True when the text holds anything but blanks.
    bool hasContent() const;
    const QStringList &lines() const { return m_lines; }

    // The lines of `first` followed by those of `second`: a lookup finds a
    // name in `first` before `second`.
    static SettingsGroup merged(const SettingsGroup &first, const SettingsGroup &second);

private:
    QStringList m_lines;
};

// Value forms of the service settings.
// Boolean: a number (0 = false, any other = true) or "True"/"False" in any
// case; anything else, and a missing value, gives the default.
bool settingBool(const std::optional<QString> &value, bool fallback);
// Integer: decimal integer text (blanks around it allowed); else the default.
int settingInt(const std::optional<QString> &value, int fallback);

// Where the groups come from. Group names match without regard to case.
class SettingsGroupSource {
public:
    virtual ~SettingsGroupSource() = default;
    // The text of the group's row; empty optional when there is no row.
    virtual Result<std::optional<QString>> groupText(const QString &group) = 0;
};

// The `GlobalSettings` table, read through the one settings store of
// platform/settings. Every call reads the row again, so what another program
// saved meanwhile is seen; a database failure is an error of kind Database.
class GlobalSettingsTable final : public SettingsGroupSource {
public:
    // `connection` must outlive the table.
    explicit GlobalSettingsTable(db::Connection &connection);
    Result<std::optional<QString>> groupText(const QString &group) override;

private:
    TConfigureKelvaroSettings m_store;
};

// Groups held in memory (tests, tools).
class MemorySettingsGroups final : public SettingsGroupSource {
public:
    void set(const QString &group, const QString &text) { m_groups.insert(group.toUpper(), text); }
    Result<std::optional<QString>> groupText(const QString &group) override;

private:
    QMap<QString, QString> m_groups;
};

// Reads a group; a missing row is an empty group.
Result<SettingsGroup> readSettingsGroup(SettingsGroupSource &source, const QString &group);

} // namespace kv::services
