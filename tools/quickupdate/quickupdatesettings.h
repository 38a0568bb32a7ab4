#pragma once

#include "updatelist.h"

#include <QUrl>

#include <optional>

namespace kv::registry {
class Registry;
}

namespace kv::quickupdate {

// Where updates come from and who signs them, read from the machine-wide
// registry (key "\SOFTWARE\Orvanel\Kelvaro 5\QuickUpdate"), so that no user
// can point the update at a server or a key of his own:
//   UpdateServer  "https://host[:port]"   (the base address adds "/support/kv50/QuickUpdate/")
//   PublisherKey  the publisher's Ed25519 public key, base64
//   SupportPage, DownloadPage   the maker's pages named by the expiry warning
struct QuickUpdateSettings {
    QUrl baseAddress;
    std::optional<PublisherKey> publisherKey;
    QUrl supportPage;
    QUrl downloadPage;
};

QString quickUpdateKey();
QuickUpdateSettings readQuickUpdateSettings(const registry::Registry &machine);

} // namespace kv::quickupdate
