#pragma once

#include <core/result.h>
#include <ini/inidocument.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kv::quickupdate {

// The publisher's signatures. The update list must end with the line
//     ;signature=<base64 of the Ed25519 signature of every byte before that line>
// (a comment to INI readers), so nothing in the list (file names, dates, the
// commands run afterwards, its sequence number) can be altered on the way.
// A signature never expires, so the signed part also carries
//     [system] SEQUENCE=<n>
// a number the publisher raises with every list it publishes; the quick
// update refuses a list without one, and one whose number is below the number
// recorded at the last update or installation (an old list replayed). The
// number is a decimal integer above 0; the same list may be fetched again. Each listed file is
// signed the same way: section "signatures", item key = base64 of the
// signature of the file's bytes as downloaded (for a ZIP item, of the archive).
// Signatures are checked against the publisher's public key (32 bytes), with
// libsodium's crypto_sign_verify_detached.
class PublisherKey {
public:
    // Empty optional when the text is not a base64 public key.
    static std::optional<PublisherKey> fromBase64(const QString &text);
    bool verify(const QByteArray &message, const QByteArray &signature) const;
    const QByteArray &bytes() const { return m_key; }

private:
    QByteArray m_key;
};

// The update list as downloaded; fails (naming why) when it is not signed by
// the publisher. The text before the signature line is parsed as INI.
Result<ini::IniDocument> readSignedList(const QByteArray &bytes, const PublisherKey &key);

// For the publisher's side and the tests: the list's text with its signature line.
QByteArray signList(const QByteArray &text, const QByteArray &secretKey);
QByteArray signBytes(const QByteArray &bytes, const QByteArray &secretKey);

// Dates as the list writes them: days since 30 December 1899 with the time of
// day as the fraction, in local time, at whole seconds.
double toDayNumber(const QDateTime &time);
QDateTime fromDayNumber(double days);
// The day numbers of 1 January 1 and of the last second of 31 December 9999.
inline constexpr double kFirstDayNumber = -693593;
inline constexpr double kLastDayNumber = 2958465.99999;
// A day number as the list gives it ("46148.5" or, in the machine's notation,
// "46148,5"); none for a text that is no number or lies outside the years 1 to 9999.
std::optional<double> parseDayNumber(const QString &text);
// Whole seconds since the day number's origin (the unit dates are compared in);
// a day number outside the years 1 to 9999 counts as the nearer end.
qint64 daySeconds(double days);

} // namespace kv::quickupdate
