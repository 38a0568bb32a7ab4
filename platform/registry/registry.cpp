/*
 * Builds integer access on the string methods of the concrete registry, storing numbers as decimal
 * text.
 */
#include "registry.h"

namespace kv::registry {

std::optional<int> Registry::readInteger(const QString &keyPath, const QString &name) const
{
    const auto text = readString(keyPath, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    // Text such as "12px" or a number too large for int reads like a missing value.
    if (!ok)
        return std::nullopt;
    return value;
}

Result<void> Registry::writeInteger(const QString &keyPath, const QString &name, int value)
{
    return writeString(keyPath, name, QString::number(value));
}

} // namespace kv::registry
