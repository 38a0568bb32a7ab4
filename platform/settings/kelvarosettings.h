#pragma once

#include "ikelvarosettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kv::db {
class Connection;
}
namespace kv::registry {
class Registry;
}

namespace kv {

// The settings store over table GlobalSettings: an in-memory cache of groups.
// A group is read on first use, served from memory afterwards (what other
// programs save later is seen only after LoadSettings / LoadAllSettings),
// changed in memory and written back whole by SaveSettings.
//
// Stored form: one row per group, DataKey = group name, Data = the lines
// "Name=Value" each ending in CR LF, LastUser and LastChange of the last save.
// A line is split at its first "="; lines without "=" are kept as they are.
//
// This store (used by the configuration utility and the background programs)
// treats a group without a row as empty. Every value reaches SQL as a bound
// parameter. Use it on the thread that created it.
class TConfigureKelvaroSettings : public IKelvaroSettings {
public:
    using Clock = std::function<QDateTime()>;

    // `registry` may be null (no installation key): GetServerPath then fails
    // unless ForceServerPath was used. It must outlive the store.
    TConfigureKelvaroSettings(std::shared_ptr<db::Connection> connection, const registry::Registry *registry);
    ~TConfigureKelvaroSettings() override;

    QString GetServerPath() override;
    QString GetSetting(const QString &SettingsGroup, const QString &SettingName) override;
    QString GetSettingDef(const QString &SettingsGroup, const QString &SettingName,
                          const QString &SettingDefault) override;
    QStringList &GetSettingGroup(const QString &SettingsGroup) override;
    void DeleteSetting(const QString &SettingsGroup, const QString &SettingName) override;
    void DeleteSettingGroup(const QString &SettingsGroup) override;
    void LoadAllSettings() override;
    void LoadSettings(const QString &SettingsGroup) override;
    void SaveAllSettings() override;
    void SaveSettings(const QString &SettingsGroup) override;
    void SetSetting(const QString &SettingsGroup, const QString &SettingName, const QString &NewValue) override;
    void ForceServerPath(const QString &NewPath) override;

    // The group's text: its lines, each followed by CR LF.
    QString GetSettingGroupText(const QString &SettingsGroup);
    // Replaces the group's lines by those of `text` (memory only), as the
    // designers do for groups that hold one XML document.
    void SetSettingGroupText(const QString &SettingsGroup, const QString &text);
    // The user stamped into LastUser; when empty, the first eight characters
    // of the program's file name are.
    void SetCurrentUser(const QString &userId);
    // Seams for tests: the clock of LastChange and the program name.
    void SetClock(Clock clock);
    void SetProgramName(const QString &name);

    bool IsGroupLoaded(const QString &SettingsGroup) const;
    // Reads the group's row again, dropping what memory held of it, and tells
    // whether the row exists; a group without a row is held as an empty group
    // in either store (for the programs that tell the two apart).
    bool ReloadGroup(const QString &SettingsGroup);

    // Text <-> lines. Reading accepts CR LF, LF or CR as line ends; writing
    // ends every line with CR LF.
    static QStringList SplitSettingsText(const QString &text);
    static QString JoinSettingsText(const QStringList &lines);

protected:
    struct GroupRow {
        qint64 id = 0;
        QString data;
    };

    // The first row of the group (lowest key), if any.
    std::optional<GroupRow> ReadGroupRow(const QString &SettingsGroup);
    QStringList *FindGroup(const QString &SettingsGroup);
    // The cached group, loading it (through the overridable LoadMissingGroup) when needed.
    QStringList &EnsureGroup(const QString &SettingsGroup);
    // Called by EnsureGroup for a group memory does not hold: LoadSettings.
    virtual void LoadMissingGroup(const QString &SettingsGroup);
    void CacheGroup(const QString &SettingsGroup, QStringList lines);
    void DropGroup(const QString &SettingsGroup);
    // Index of the first line whose name (text before its first "=") is
    // `SettingName`, ignoring case; -1 when none.
    static qsizetype IndexOfName(const QStringList &lines, const QString &SettingName);

    db::Connection &connection() { return *m_connection; }

private:
    QString LastUserStamp() const;

    std::shared_ptr<db::Connection> m_connection;
    const registry::Registry *m_registry;
    // Loaded groups in the order they were loaded; the list objects stay at
    // their address while cached, as GetSettingGroup hands them out.
    std::vector<std::pair<QString, std::unique_ptr<QStringList>>> m_groups;
    QString m_serverPath;
    QString m_curUser;
    QString m_programName;
    Clock m_clock;
};

// The desktop client's store: a group without a row is a fatal configuration
// fault ("Unable to locate the %s settings group"), and setting an empty value
// removes the line.
//
// A group found without a row is remembered as absent, like a group read is
// remembered with its lines: later look-ups raise the same fault (and
// GetSettingDef answers its default) from memory instead of asking the
// database again on every look-up. The usual refresh applies to both:
// LoadSettings reads the group again, LoadAllSettings forgets every group.
class TKelvaroSettings : public TConfigureKelvaroSettings {
public:
    using TConfigureKelvaroSettings::TConfigureKelvaroSettings;

    void LoadSettings(const QString &SettingsGroup) override;
    void LoadAllSettings() override;
    void SetSetting(const QString &SettingsGroup, const QString &SettingName, const QString &NewValue) override;
    // True once a read found no row for the group (until the next refresh).
    bool IsGroupAbsent(const QString &SettingsGroup) const;

protected:
    void LoadMissingGroup(const QString &SettingsGroup) override;

private:
    [[noreturn]] static void raiseAbsent(const QString &SettingsGroup);
    QStringList m_absent; // groups without a row, as first asked for
};

} // namespace kv
