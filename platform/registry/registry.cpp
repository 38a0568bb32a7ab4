#include "registry.h"

namespace kv::registry {

std::optional<int> Registry::readInteger(const QString &keyPath, const QString &name) const
{
    const auto text = readString(keyPath, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

Result<void> Registry::writeInteger(const QString &keyPath, const QString &name, int value)
{
    return writeString(keyPath, name, QString::number(value));
}

Result<QString> serverDir(const Registry &registry)
{
    const auto value = registry.readString(productKey(), serverDirValue());
    if (!value || value->trimmed().isEmpty())
        return makeError(QStringLiteral("The server folder is not set (value %1 under %2 is missing). "
                                        "Run the configuration utility to set it.")
                             .arg(serverDirValue(), productKey()));
    QString dir = value->trimmed();
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

} // namespace kv::registry
