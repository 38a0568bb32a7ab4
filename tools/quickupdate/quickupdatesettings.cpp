/*
 * Turns the machine's registry values into the settings of the quick update, using a built-in
 * address where a value is missing or blank.
 */
#include "quickupdatesettings.h"

#include <registry/registry.h>

namespace kv::quickupdate {

QString quickUpdateKey() { return registry::productKey() + QStringLiteral("\\QuickUpdate"); }

QuickUpdateSettings readQuickUpdateSettings(const registry::Registry &machine)
{
    const auto read = [&](const QString &name, const QString &fallback) {
        const QString value = machine.readString(quickUpdateKey(), name).value_or(QString()).trimmed();
        return value.isEmpty() ? fallback : value;
    };
    QuickUpdateSettings settings;
    QString server = read(QStringLiteral("UpdateServer"), QStringLiteral("https://updates.orvanel.com"));
    // Drops every trailing slash so that the path appended below, which starts with one, is not
    // joined with a double slash.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    settings.baseAddress = QUrl(server + QStringLiteral("/support/kv50/QuickUpdate/"));
    // A text that does not decode to a key of the right length leaves publisherKey empty; the
    // other settings are still read.
    settings.publisherKey = PublisherKey::fromBase64(read(QStringLiteral("PublisherKey"), QString()));
    settings.supportPage = QUrl(read(QStringLiteral("SupportPage"), QStringLiteral("https://www.orvanel.com/support")));
    settings.downloadPage = QUrl(read(QStringLiteral("DownloadPage"), QStringLiteral("https://www.orvanel.com/support/downloads")));
    return settings;
}

} // namespace kv::quickupdate
