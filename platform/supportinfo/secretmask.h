#pragma once

// What a support report may show of the installation: secrets never. Every
// value whose name or form looks like a password, key or token, and every
// sealed value, reads as asterisks; a data link loses its password.

#include <QString>

namespace kv::db {
struct DataLink;
}

namespace kv::secretmask {
// The text that stands in for a secret.
inline QString mask() { return QStringLiteral("********"); }
// A name such as "SMTPPassword", "Pwd", "ApiKey", "AccessToken", "Secret".
bool isSecretName(const QString &name);
// A value that is a secret by its form: sealed ("{KVSB1}..."), a password
// hash, a private key, a bearer token, a long run of key-like characters.
bool isSecretValue(const QString &value);
// A settings row's text ("Name=Value" lines, or a JSON document) with every
// secret masked.
QString maskSettingsText(const QString &text);
// A data link's init string without its password and other secrets.
QString connectionStringWithoutSecrets(const db::DataLink &link);
} // namespace kv::secretmask
