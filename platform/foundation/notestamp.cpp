/*
 * Builds the header line of a note in one private helper, which the public functions call with an
 * operator or a fixed marker as the user. The short overloads add the present time and the current
 * format settings.
 */
#include "notestamp.h"

#include "formattext.h"
#include "localesettings.h"

#include <QCoreApplication>

namespace kv {

namespace {

QString noteStamp(const QString &user, const QDateTime &now, const FormatSettings &fs)
{
    // Quoted parts pass through date formatting as plain text.
    const QString pattern = QCoreApplication::translate(
        "Kernel", "\"*** %s *** \" mmm d, yyyy \"at\" hh:mm AM/PM\r\n");
    return fs.formatDateTime(formatText(pattern, {user}), now);
}

} // namespace

QString GetNoteStamp(const QString &operId)
{
    return GetNoteStamp(operId, QDateTime::currentDateTime(), CurrentFormatSettings());
}

QString GetNoteStamp(const QString &operId, const QDateTime &now, const FormatSettings &fs)
{
    return noteStamp(operId, now, fs);
}

QString GetIFormNoteStamp()
{
    return GetIFormNoteStamp(QDateTime::currentDateTime(), CurrentFormatSettings());
}

QString GetIFormNoteStamp(const QDateTime &now, const FormatSettings &fs)
{
    return noteStamp(QStringLiteral("[IFORM]"), now, fs);
}

} // namespace kv
