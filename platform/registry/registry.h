#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace kv::registry {

// The product's own key. Values of other programs' keys may be named too; every
// key path is written Windows-style ("\SOFTWARE\Orvanel\Kelvaro 5\Modules").
inline const QString productKey() { return QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 5"); }
inline const QString modulesKey() { return productKey() + QStringLiteral("\\Modules"); }
inline const QString serverDirValue() { return QStringLiteral("ServerDir"); }

// The registry as the programs use it: string and integer values under key
// paths. Key and value names match without regard to case, as on Windows; the
// spelling a value was first written with is kept.
class Registry {
public:
    virtual ~Registry() = default;

    // Empty optional when the key or the value does not exist.
    virtual std::optional<QString> readString(const QString &keyPath, const QString &name) const = 0;
    virtual Result<void> writeString(const QString &keyPath, const QString &name, const QString &value) = 0;

    virtual QStringList subKeys(const QString &keyPath) const = 0;
    virtual QStringList valueNames(const QString &keyPath) const = 0;
    virtual bool keyExists(const QString &keyPath) const = 0;

    // Deleting what does not exist is not an error.
    virtual Result<void> deleteValue(const QString &keyPath, const QString &name) = 0;
    // Removes the key with all its values and sub-keys.
    virtual Result<void> deleteKey(const QString &keyPath) = 0;

    // Integers are kept as decimal text; a value that is not a number reads as absent.
    std::optional<int> readInteger(const QString &keyPath, const QString &name) const;
    Result<void> writeInteger(const QString &keyPath, const QString &name, int value);
};

} // namespace kv::registry
