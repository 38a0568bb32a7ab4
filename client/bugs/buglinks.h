#pragma once
// One known issue's record, its notes and its links to inquiries
// (INQUIRY_BUGS): listing, linking (once per inquiry), unlinking, and the
// "do not e-mail" switch of a link.
#include "buglist.h"

#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>

namespace kv::db {
class Connection;
}

namespace kv::bugs {

// The BUGS row by key, every column under its upper-case name; NotFound when gone.
[[nodiscard]] Result<BugRow> loadBug(db::Connection &connection, qint64 bugsId);
// The key of the issue whose number is `bugName`; NotFound when there is none.
[[nodiscard]] Result<qint64> findBugByName(db::Connection &connection, const QString &bugName);

// Sets the flag (1 Red .. 7 White) or clears it (0: NULL); no lock is
// consulted. InvalidInput for other values, NotFound when the issue is gone.
[[nodiscard]] Result<void> setBugFlag(db::Connection &connection, qint64 bugsId, int flag);

// The note columns of an issue, with their tab captions.
struct NoteField {
    const char *column;
    const char *caption;
};
const QList<NoteField> &noteFields();

// The text of a note column after adding an entry: the stamp and the typed
// text above the earlier entries, which stay as they were. (A supervisor edits
// the whole text instead and it is stored as it stands.)
QString addedNoteText(const QString &previous, const QString &stamp, const QString &typed);
// "Add " + the tab caption with "Notes" made "Note" and " Note" appended when missing.
QString addNoteTitle(const QString &caption);
// Stores one note column (NULL when the text is empty).
[[nodiscard]] Result<void> saveBugNote(db::Connection &connection, qint64 bugsId, const QString &column, const QString &text);

struct LinkedInquiry {
    qint64 linkId = 0;
    qint64 inquiryId = 0;
    QString inqNo;   // at most 8 characters
    QString company; // 30
    QString contact; // 30
    QString descr;   // 80
    QString email;
    QDateTime addedOn;
    QString addedBy;
    bool doNotEmail = false;
    // An address to notify: a check box, checked unless the link says no.
    bool hasEmail() const { return !email.trimmed().isEmpty(); }
};

// The links in the order they were made; a link whose inquiry is gone
// is a NotFound error naming it.
[[nodiscard]] Result<QList<LinkedInquiry>> linkedInquiries(db::Connection &connection, qint64 bugsId);
// Links an inquiry (by key); Conflict when it is linked already, NotFound when
// the issue or the inquiry is missing. Returns the link's key.
[[nodiscard]] Result<qint64> linkInquiry(db::Connection &connection, qint64 bugsId, qint64 inquiryId, const QString &operId,
                                         const QDateTime &now);
// The inquiry's key by its number; NotFound when none.
[[nodiscard]] Result<qint64> findInquiryByNumber(db::Connection &connection, const QString &inqNo);
[[nodiscard]] Result<void> unlinkInquiry(db::Connection &connection, qint64 linkId);
// The column holds no NULL, so a link that may be e-mailed again stores false.
[[nodiscard]] Result<void> setDoNotEmail(db::Connection &connection, qint64 linkId, bool doNotEmail);

// The message asked before a link is taken off.
QString unlinkQuestion(const QString &inqNo);

} // namespace kv::bugs
