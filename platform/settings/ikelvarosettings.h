#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// The settings store as the programs see it: settings groups of "Name=Value"
// lines, one GlobalSettings row per group, and the server folder.
// Group and setting names match without regard to letter case.
//
// Failures are raised: EFatalConfigurationError for a missing registry key,
// server folder or (in the client's store) settings group; kv::Exception with
// the driver's text for database errors.
class IKelvaroSettings {
public:
    // Interface identifier of the original automation interface, kept for
    // programs that name the interface by it.
    static constexpr const char *Iid = "{756A9897-CCA1-469B-A4CE-82A4B806FCA9}";

    virtual ~IKelvaroSettings() = default;

    // The server folder, ending in "/".
    virtual QString GetServerPath() = 0;
    // The value of the group's line `SettingName`; empty when the line is absent.
    virtual QString GetSetting(const QString &SettingsGroup, const QString &SettingName) = 0;
    // As GetSetting, but SettingDefault when the value is empty or the group
    // cannot be read for a configuration fault.
    virtual QString GetSettingDef(const QString &SettingsGroup, const QString &SettingName,
                                  const QString &SettingDefault) = 0;
    // The group's line list itself, owned by the store and valid until the
    // group is reloaded or dropped; edits made through it are kept in memory
    // and written by SaveSettings.
    virtual QStringList &GetSettingGroup(const QString &SettingsGroup) = 0;
    virtual void DeleteSetting(const QString &SettingsGroup, const QString &SettingName) = 0;
    // Drops the group from memory and deletes its row at once.
    virtual void DeleteSettingGroup(const QString &SettingsGroup) = 0;
    virtual void LoadAllSettings() = 0;
    // Reloads the group from its row, dropping unsaved changes.
    virtual void LoadSettings(const QString &SettingsGroup) = 0;
    virtual void SaveAllSettings() = 0;
    // Writes the whole group text to its row (the last save of a group wins).
    virtual void SaveSettings(const QString &SettingsGroup) = 0;
    // Changes a line in memory only; SaveSettings writes it.
    virtual void SetSetting(const QString &SettingsGroup, const QString &SettingName, const QString &NewValue) = 0;
    // From now on the server folder is this one instead of the registry's.
    virtual void ForceServerPath(const QString &NewPath) = 0;
};

} // namespace kv
