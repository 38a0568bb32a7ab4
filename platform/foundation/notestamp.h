#pragma once

#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>

namespace kv {

// The header line put in front of a note an operator adds:
// "*** JDOE *** Mar 5, 2024 at 02:07 PM" followed by CR LF.
QString GetNoteStamp(const QString &operId);
QString GetNoteStamp(const QString &operId, const QDateTime &now, const FormatSettings &fs);
// The same line for notes taken from an IFORM e-mail, with "[IFORM]" as the user.
QString GetIFormNoteStamp();
QString GetIFormNoteStamp(const QDateTime &now, const FormatSettings &fs);

} // namespace kv
