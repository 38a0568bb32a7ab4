#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kv {

// Rotates the 8 bits of B right by N mod 8 places (N keeping its sign), left
// for a negative remainder.
std::uint8_t RotateByte(std::uint8_t B, int N);

// The reversible scrambler of legacy stored passwords (USERS.OPPASS keyed by
// the user id, OP_CM_PASSWORD keyed by the contact-manager user id). Texts are
// taken as Windows-1252 bytes; the result has the length of Text, and Encode
// false undoes Encode true with the same Key. This is no protection: new
// passwords are hashed (userpasswords.h) and recoverable secrets sealed
// (secrets/secretbox.h); the scrambler stays only to read the old values.
QString ScrambleText(const QString &Text, const QString &Key, bool Encode);
QByteArray ScrambleBytes(const QByteArray &Text, const QByteArray &Key, bool Encode);

} // namespace kv
