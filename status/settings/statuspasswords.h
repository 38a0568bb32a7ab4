#pragma once

#include <core/result.h>

#include <QString>

namespace kv::secrets {
class SecretBox;
}

namespace kv::status {

// Bits of the settings document's `flags`.
enum SettingsFlag : int {
    LegacyPasswordsFlag = 1, // passwords in the older masked Base64 form (read only)
    HexPasswordsFlag = 2,    // passwords as hexadecimal character codes; the generator needs it
};

// The hexadecimal form: each character code as two upper-case hex digits
// ("abc" -> "616263"). Codes above 255 cannot be stored this way: the writer
// refuses them rather than emit a text the reader cannot restore.
Result<QString> encodeHexPassword(const QString &plain);
// Two digits at a time; a text of odd length or with a non-hex pair is an error.
Result<QString> decodeHexPassword(const QString &stored);

// The older form: the Windows-1252 byte of every character xor the mask,
// in Base64. Kept so that files of that form still read.
inline constexpr unsigned char legacyPasswordMask = 0xA7;
QString encodeLegacyPassword(const QString &plain);
Result<QString> decodeLegacyPassword(const QString &stored);

// A stored password as the settings document holds it. A sealed value
// ("{KVSB1}...", under the server folder's key) opens with `box`; otherwise
// the form follows `flags`: hexadecimal when bit 2 is set, else the older form
// when bit 1 is set, else the value as it stands. The error text never holds
// the value.
Result<QString> readStoredPassword(const QString &stored, int flags, const secrets::SecretBox *box);
// What the wizard stores: sealed when a key is at hand, else hexadecimal.
Result<QString> storePassword(const QString &plain, const secrets::SecretBox *box);

} // namespace kv::status
