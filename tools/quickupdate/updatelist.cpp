/*
 * Signs and verifies the update list and converts its day numbers. Signer and reader share one
 * layout: the signature covers each byte up to the start of the last line, line break included.
 * Verification comes before parsing, so the INI parser sees only bytes that passed. The date
 * functions go through whole seconds, which keeps rounding in the fraction of a day from making
 * equal times differ.
 */
#include "updatelist.h"

#include <QLocale>

#include <sodium.h>

#include <cmath>

namespace kv::quickupdate {

namespace {

const QByteArray kSignatureLine = ";signature=";

// The local static runs sodium_init once, even when several threads arrive together.
void initSodium()
{
    static const int ready = sodium_init();
    (void)ready;
}

const QDateTime &origin()
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

} // namespace

std::optional<PublisherKey> PublisherKey::fromBase64(const QString &text)
{
    // Aborting on errors matters: the default decoder skips invalid characters and could accept a
    // mistyped key.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    PublisherKey key;
    key.m_key = decoded.decoded;
    return key;
}

bool PublisherKey::verify(const QByteArray &message, const QByteArray &signature) const
{
    initSodium();
    // libsodium reads fixed lengths from both pointers, so the sizes are checked first. A
    // default-constructed key fails here.
    if (signature.size() != crypto_sign_BYTES || m_key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char *>(m_key.constData())) == 0;
}

Result<ini::IniDocument> readSignedList(const QByteArray &bytes, const PublisherKey &key)
{
    QByteArray body = bytes;
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    // Only the end of the copy was cut, so this offset also holds in bytes. For
    // "A=1\r\n;signature=..." it is 5, and the signed part is "A=1\r\n". Without any line break it
    // is 0.
    const qsizetype lineStart = body.lastIndexOf('\n') + 1;
    const QByteArray last = body.mid(lineStart).trimmed();
    if (!last.startsWith(kSignatureLine))
        return makeError(QStringLiteral("The update list is not signed by the publisher."));
    const auto signature =
        QByteArray::fromBase64Encoding(last.mid(kSignatureLine.size()).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray signedPart = bytes.left(lineStart);
    if (!signature || !key.verify(signedPart, signature.decoded))
        return makeError(QStringLiteral("The signature of the update list does not match the publisher's key: "
                                        "the list was altered or comes from someone else."));
    return ini::IniDocument::parse(signedPart);
}

// secretKey must hold crypto_sign_SECRETKEYBYTES bytes, as the call is given no length for it.
QByteArray signBytes(const QByteArray &bytes, const QByteArray &secretKey)
{
    initSodium();
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(bytes.constData()), quint64(bytes.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

QByteArray signList(const QByteArray &text, const QByteArray &secretKey)
{
    // The line break is added before signing because readSignedList counts it as signed.
    QByteArray body = text;
    if (!body.endsWith('\n'))
        body += "\r\n";
    return body + kSignatureLine + signBytes(body, secretKey).toBase64() + "\r\n";
}

qint64 daySeconds(double days)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes the first day.
    if (!(days >= kFirstDayNumber))
        days = kFirstDayNumber;
    else if (days > kLastDayNumber)
        days = kLastDayNumber;
    return qint64(std::llround(days * 86400.0));
}

double toDayNumber(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const qint64 days = origin().date().daysTo(local.date());
    return double(days) + double(local.time().msecsSinceStartOfDay() / 1000) / 86400.0;
}

QDateTime fromDayNumber(double days)
{
    const qint64 seconds = daySeconds(days);
    // Rounds down for negative values too, so rest stays within 0 to 86399. Day -0.25 is -21600
    // seconds: whole is -1 and rest 64800, giving 29 December 1899, 18:00.
    const qint64 whole = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 rest = seconds - whole * 86400;
    return QDateTime(origin().date().addDays(whole), QTime(0, 0).addSecs(int(rest)));
}

std::optional<double> parseDayNumber(const QString &text)
{
    bool ok = false;
    // The system's notation wins when a text is valid in both.
    double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value < kFirstDayNumber || value > kLastDayNumber)
        return std::nullopt;
    return value;
}

} // namespace kv::quickupdate
