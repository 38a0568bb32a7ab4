/*
 * Translates passwords between plain text and the forms a settings document can hold.
 * readStoredPassword() picks the decoder from the value itself and then from the flags, while
 * storePassword() writes only the sealed or the hexadecimal form. A value written without a box
 * therefore reads back only if the document's flags include HexPasswordsFlag.
 */
#include "statuspasswords.h"

#include <foundation/ansitext.h>
#include <secrets/secretbox.h>

namespace kv::status {

Result<QString> encodeHexPassword(const QString &plain)
{
    QString out;
    out.reserve(plain.size() * 2);
    for (QChar c : plain) {
        // The code is the Unicode one, not the Windows-1252 byte: "é" becomes "E9", but the euro
        // sign (U+20AC) is refused.
        if (c.unicode() > 0xFF)
            return makeError(ErrorKind::InvalidInput,
                             QStringLiteral("The password holds a character that the settings file cannot store."));
        // The fixed width keeps small codes at two digits, as the reader expects: a tab gives
        // "09".
        out += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

Result<QString> decodeHexPassword(const QString &stored)
{
    if (stored.size() % 2 != 0)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("A stored password is damaged (odd number of digits)."));
    QString out;
    out.reserve(stored.size() / 2);
    for (qsizetype i = 0; i < stored.size(); i += 2) {
        bool ok = false;
        const ushort code = stored.mid(i, 2).toUShort(&ok, 16);
        if (!ok)
            return makeError(ErrorKind::InvalidInput, QStringLiteral("A stored password is damaged (not hexadecimal)."));
        out += QChar(code);
    }
    return out;
}

QString encodeLegacyPassword(const QString &plain)
{
    QByteArray bytes = toAnsi(plain);
    // Applying the same xor twice restores the byte, so decoding uses the same loop: "a" is 0x61,
    // becomes 0xC6 and is stored as "xg==".
    for (char &b : bytes)
        b = char(uchar(b) ^ legacyPasswordMask);
    return QString::fromLatin1(bytes.toBase64());
}

Result<QString> decodeLegacyPassword(const QString &stored)
{
    // Without the abort option Qt skips invalid characters, and a damaged value would come out as
    // a different password instead of an error.
    auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("A stored password is damaged (not Base64)."));
    QByteArray bytes = *decoded;
    for (char &b : bytes)
        b = char(uchar(b) ^ legacyPasswordMask);
    return fromAnsi(bytes);
}

Result<QString> readStoredPassword(const QString &stored, int flags, const secrets::SecretBox *box)
{
    // Tested before the flags, which do not describe sealed values; a document may hold sealed and
    // older values side by side.
    if (secrets::SecretBox::isSealed(stored)) {
        if (!box)
            return makeError(ErrorKind::NotConfigured, QStringLiteral("A sealed password cannot be opened without the installation's key."));
        return box->reveal(stored);
    }
    // With both bits set (flags 3), hexadecimal wins.
    if (flags & HexPasswordsFlag)
        return decodeHexPassword(stored);
    if (flags & LegacyPasswordsFlag)
        return decodeLegacyPassword(stored);
    return stored;
}

Result<QString> storePassword(const QString &plain, const secrets::SecretBox *box)
{
    if (box)
        return box->protect(plain);
    return encodeHexPassword(plain);
}

} // namespace kv::status
