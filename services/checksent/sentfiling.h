#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::db {
class Connection;
}

namespace kv::services {

class MessageFolder;

// Filing a sent message takes three steps that no single file operation
// covers: its ".OUT" moves into the Sent folder, its ".BCC" goes, and its
// EMAILSENTBOX row is written. A program killed between them would leave a
// message in the Sent folder that the client never lists, with nothing in
// the Out folder to show it. So the checker first leaves a note beside the
// message in the Out folder ("<base>.SNT", holding the job id) and removes it
// only once the row is written; whoever finds a note while no send job runs
// finishes the filing (finishFiling), writing the row at most once.

// Writes the note of `baseName` (replacing one left by an earlier run).
Result<void> writeFilingNote(const MessageFolder &out, const QString &baseName, const QString &jobId);
void removeFilingNote(const MessageFolder &out, const QString &baseName);
// The base names of the notes in the Out folder, in name order.
QStringList filingNotes(const MessageFolder &out);

struct FilingOutcome {
    bool moved = false;      // the ".OUT" was still in the Out folder and is filed now
    bool rowWritten = false; // the row was missing and is written now
    bool missing = false;    // neither the ".OUT" nor the Sent file exists: only the note went
    QString jobId;           // as the note names it
};

// Finishes the filing of a message whose note was left behind: moves a
// remaining ".OUT" into the Sent folder, removes the ".BCC", writes the row
// unless one names the file already, then removes the note. On an error the
// note stays for the next attempt.
Result<FilingOutcome> finishFiling(const MessageFolder &out, const MessageFolder &sent, const QString &baseName,
                                   db::Connection &database, const QDateTime &now);

} // namespace kv::services
