#pragma once

#include "registry.h"

#include <memory>

class QSettings;

namespace kv::registry {

// The registry stand-in: one INI file (QSettings IniFormat) in the user's XDG
// config folder, "Orvanel/Kelvaro 5.ini". Keys below the product key are stored
// relative to it (its own values in [General], `Modules` as [Modules], ...);
// any other key path lives under the group "Other" followed by its full path.
// Every write is flushed at once and QSettings replaces the file through a
// temporary file, so a reader never sees a torn file.
class IniRegistry final : public Registry {
public:
    // The file in $XDG_CONFIG_HOME (or ~/.config), read when the object is made.
    IniRegistry();
    explicit IniRegistry(const QString &filePath);
    ~IniRegistry() override;

    static QString defaultFilePath();
    QString filePath() const;

    std::optional<QString> readString(const QString &keyPath, const QString &name) const override;
    Result<void> writeString(const QString &keyPath, const QString &name, const QString &value) override;
    QStringList subKeys(const QString &keyPath) const override;
    QStringList valueNames(const QString &keyPath) const override;
    bool keyExists(const QString &keyPath) const override;
    Result<void> deleteValue(const QString &keyPath, const QString &name) override;
    Result<void> deleteKey(const QString &keyPath) override;

private:
    // Group path of an existing key, matched without regard to case; empty
    // optional when the key does not exist.
    std::optional<QString> findGroup(const QString &keyPath) const;
    // Group path for writing: existing spelling where a component exists.
    QString groupForWrite(const QString &keyPath) const;
    std::optional<QString> findValueName(const QString &group, const QString &name) const;
    Result<void> flush();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace kv::registry
