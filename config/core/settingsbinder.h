#pragma once

// Binds a settings page's values to settings keys, so that pages do not
// repeat the load and save code: bind the keys once, load() when the page is
// shown, set() while the user works (the settings store's memory copy
// changes), save() on the page's Save (each group touched is written once).
//
// Booleans read as the settings do everywhere ("0" false, any other whole
// number true, True/False in any case, the default for anything else) and
// are written "-1" / "0".

#include <QString>
#include <QVariant>

#include <vector>

namespace kv {
class IKelvaroSettings;
}

namespace kv::config {

class SettingsBinder {
public:
    enum class Kind { Text, Boolean, Integer };

    explicit SettingsBinder(IKelvaroSettings &settings) : m_settings(settings) {}

    void bind(const QString &group, const QString &key, Kind kind, QVariant defaultValue = {});
    // Reads every bound key from the store.
    void load();
    // The value of a bound key (an invalid QVariant for a key not bound).
    QVariant value(const QString &group, const QString &key) const;
    // Changes the value and the store's memory copy; false for a key not bound.
    bool set(const QString &group, const QString &key, const QVariant &value);
    // Writes every group with a changed key; returns the groups written.
    QStringList save();
    // Writes these groups in this order, changed or not (a page whose Save
    // names the groups it stores); their keys count as saved.
    void saveGroups(const QStringList &groups);
    bool modified() const;

private:
    struct Binding {
        QString group;
        QString key;
        Kind kind;
        QVariant defaultValue;
        QVariant value;
        bool dirty = false;
    };
    Binding *find(const QString &group, const QString &key);
    const Binding *find(const QString &group, const QString &key) const;
    QString toText(const Binding &b) const;

    IKelvaroSettings &m_settings;
    std::vector<Binding> m_bindings;
};

} // namespace kv::config
