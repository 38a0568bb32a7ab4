#pragma once

#include "servicesettings.h"

#include <core/result.h>
#include <fs/fileops.h>
#include <fs/fileresolver.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::services {

// Extensions of the post-office message files, spelled as their writers
// write them. Every reader matches them without regard to case.
namespace ext {
inline const QString Downloading = QStringLiteral(".TXT");  // mail drop: download in progress
inline const QString Downloaded = QStringLiteral(".EML");   // mail drop: waiting for import
inline const QString Received = QStringLiteral(".kve");     // inbox
inline const QString Original = QStringLiteral(".ORIG");    // inbox: as received, before splitting
inline const QString Attachments = QStringLiteral(".ATT");  // attachment archive
inline const QString PendingClient = QStringLiteral(".kve"); // out: written by the client and at scheduler start
inline const QString Pending = QStringLiteral(".KVE");      // out: escalation, send limiter, re-submission; sent folder
inline const QString Bcc = QStringLiteral(".BCC");
inline const QString InJobScheduler = QStringLiteral(".out"); // out: taken into a send job (scheduler's spelling)
inline const QString InJob = QStringLiteral(".OUT");          // the same, as the job programs spell it
inline const QString Failed = QStringLiteral(".KVF");
inline const QString FailedLog = QStringLiteral(".LOG");
inline const QString UnknownSender = QStringLiteral(".err");
inline const QString EscalationNotice = QStringLiteral(".ESM");
// out: the checker's note that a sent message is on its way into the Sent
// folder; it stays until the message's EMAILSENTBOX row is written.
inline const QString Filing = QStringLiteral(".SNT");
} // namespace ext

// The folders of the post office, local paths each ending with '/'.
struct PostOfficeFolders {
    QString inbox, out, sent, deleted, links;
    QString mailDrop; // the scheduler's program folder + "EMail/"
    QString jobQueue; // the server folder + "JOBQUEUE/"

    // `linksMainDir` is the stored `Links`/`MainDir` value (blank: the default),
    // mapped by the rules the server folder was made with.
    static PostOfficeFolders from(const PostOfficeSettings &settings, const ServerFolder &serverFolder,
                                  const QString &schedulerProgramDir, const QString &linksMainDir = {});
};

// A message keeps its base name (the file name up to its first ".") in every state.
QString messageBaseName(const QString &fileName);

// Base names of new messages.
QString pop3BaseName(const QDateTime &downloadTime, int serverNumber); // yyyymmddhhnnsszzz + number (3 digits at least)
QString clientBaseName(const QDateTime &sendTime);                     // 16 hex digits of the date-time number's bits
QString escalationBaseName();                                          // 32 hex digits of a new GUID

// The message files of a folder, found without regard to case.
class MessageFolder {
public:
    explicit MessageFolder(QString folder, const fs::FileResolver &resolver = fs::defaultFileResolver());

    const QString &path() const { return m_folder; }
    // The existing file of `baseName` with extension `extension` (any case).
    std::optional<QString> find(const QString &baseName, const QString &extension) const;
    // The path a writer uses: the folder + base name + extension as spelled.
    QString pathFor(const QString &baseName, const QString &extension) const;
    // Files whose extension matches (any case), sorted by name.
    QStringList list(const QString &extension) const;

    // Moves a message to another state: the file of `from` is renamed to
    // `to`'s spelling. The target is never silently overwritten unless
    // `existing` says Replace. Fails when the message has no `from` file.
    Result<QString> changeState(const QString &baseName, const QString &from, const QString &to,
                                fs::Existing existing = fs::Existing::Keep) const;
    // Moves (or copies) a message file into another folder under a new extension.
    Result<QString> moveTo(const MessageFolder &target, const QString &baseName, const QString &from,
                           const QString &to, fs::Existing existing) const;
    Result<QString> copyTo(const MessageFolder &target, const QString &baseName, const QString &from,
                           const QString &to, fs::Existing existing) const;

private:
    QString m_folder;
    const fs::FileResolver &m_resolver;
};

// A client base name not yet used by any file of that name in the Out folder:
// computed again from the clock, a millisecond later each time, until free.
QString uniqueClientBaseName(const MessageFolder &outFolder, QDateTime sendTime);

} // namespace kv::services
