#pragma once

#include "parsertools.h"

#include <core/formatsettings.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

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

// The escalation period of a priority ("Never", "4 Hours", "2 Days",
// "30 Minutes", "1 Weeks") as the moment it ends, counted from `now`; an
// invalid QDateTime (no date) for Never, a text without a blank, an empty or
// unknown unit. "M" means minutes. A first word that is no whole number is a
// broken setting and raises kv::Exception "I is equal to -1".
QDateTime ParseRelativeTime(const QString &Text);
QDateTime ParseRelativeTime(const QString &Text, const QDateTime &now);

// The header line put in front of a note an operator adds:
// "*** JDOE *** Mar 5, 2024 at 02:07 PM" followed by CR LF.
QString GetNoteStamp(const QString &operId);
QString GetNoteStamp(const QString &operId, const QDateTime &now, const FormatSettings &fs);
// The same line for notes taken from an IFORM e-mail, with "[IFORM]" as the user.
QString GetIFormNoteStamp();
QString GetIFormNoteStamp(const QDateTime &now, const FormatSettings &fs);

// A duration in days as "days:hours:minutes", each at least two digits;
// whole minutes are cut, not rounded ("01:12:00" for 1.5).
QString FormatElapsedTime(double Days);

// A knowledge-base tip the operator tagged while working on an inquiry: its
// title and its record object. The inquiry window fills the list and the
// e-mail composer reads it; this library only owns its lifetime.
struct TaggedHotTip {
    QString title;
    QVariant record;
};
// The one list of the process (the GUI thread's).
QList<TaggedHotTip> &stlTaggedHotTips();

} // namespace kv
