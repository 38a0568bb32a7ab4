#pragma once

#include <core/result.h>

#include <QString>

#include <memory>

namespace kv::secrets {

// Secrets that must be recovered later (mail account and contact-manager
// passwords, database passwords) are stored sealed: "{KVSB1}" followed by the
// Base64 of nonce + authenticated ciphertext (libsodium secretbox) under the
// installation's key. The key is 32 random bytes in the file
// "Configuration/secret.key" of the server folder, readable by its owner only
// (mode 0600), created on first use. A stored value without the marker is a
// legacy value kept in the clear and reads back as it stands, so old data
// still works until it is saved again.
class SecretBox {
public:
    // The key of a server folder, created when missing.
    static Result<SecretBox> forServerFolder(const QString &serverFolder);
    // The key in a given file, created when missing.
    static Result<SecretBox> fromKeyFile(const QString &keyFilePath);

    static QString marker() { return QStringLiteral("{KVSB1}"); }
    static bool isSealed(const QString &stored) { return stored.startsWith(marker()); }
    static QString keyFileName() { return QStringLiteral("Configuration/secret.key"); }

    // The sealed form; an empty text stays empty (nothing to hide).
    QString protect(const QString &plain) const;
    // The plain text of a sealed value, or a legacy value as it stands. A
    // sealed value that does not open (another installation's key, damaged
    // text) is an error; its message never contains the value.
    Result<QString> reveal(const QString &stored) const;

private:
    struct Key;
    explicit SecretBox(std::shared_ptr<const Key> key);
    std::shared_ptr<const Key> m_key;
};

// One-call forms over the server folder's key.
Result<QString> protectSecret(const QString &serverFolder, const QString &plain);
Result<QString> revealSecret(const QString &serverFolder, const QString &stored);

} // namespace kv::secrets
