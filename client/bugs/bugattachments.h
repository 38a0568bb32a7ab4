#pragma once
// The attachments of a known issue (BUGLINKS): links to files that stay
// where they lie, the launch types they are opened with, the order of the
// attachments page, launching, and files dropped onto the page, which are
// stored in the links folder first.
#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kv::db {
class Connection;
}
namespace kv::launch {
class Launcher;
}
namespace kv::links {
struct TKVDragNDropLink;
}

namespace kv::bugs {

// A LINKLAUNCH row.
struct LaunchType {
    qint64 id = 0;
    QString description;
    QString defaultExt;
    QString command;
    QString params;
    int token = 0; // 0 opens the file itself, 2 an e-mail attachment, else runs the command
    int linkType = 0;
};
// Every launch type by LINKLAUNCH_ID.
[[nodiscard]] Result<QList<LaunchType>> launchTypes(db::Connection &connection);
// The types "Known Issue Link Properties" offers: every type, but one whose
// LINKTYPE is 2 only when its LINKTOKEN is 1.
QList<LaunchType> offeredLaunchTypes(const QList<LaunchType> &all);
const LaunchType *findLaunchType(const QList<LaunchType> &types, qint64 id);

struct BugAttachment {
    qint64 linkId = 0;    // 0: not stored yet
    QString addedBy;
    QDateTime addedOn;
    QString descr;        // at most 30 characters
    QString fileName;
    qint64 linkType = 0;  // LINKLAUNCH_ID; 0: none
    int sysFlag = 0;      // 32768: attached by somebody other than the owner
};

[[nodiscard]] Result<QList<BugAttachment>> loadAttachments(db::Connection &connection, qint64 bugsId);
// Inserts (linkId 0) or updates one attachment of the issue; sets linkId.
[[nodiscard]] Result<void> storeAttachment(db::Connection &connection, qint64 bugsId, BugAttachment &attachment);
[[nodiscard]] Result<void> deleteAttachment(db::Connection &connection, qint64 linkId);

// The captions of the attachments page's columns and its order: description,
// type and creator compare as texts, then (and always for the date) by the
// date, then the key.
enum class AttachmentColumn { Description, Type, CreatedBy, Date };
bool attachmentLess(const BugAttachment &a, const BugAttachment &b, AttachmentColumn column);

// "Attachments" or "Attachments (n)".
QString attachmentsCaption(int count);
QString unknownAttachmentType();
QString deleteAttachmentQuestion();

// Opens the attachment's file: with the program of its type, as the file
// itself, or not at all for an e-mail attachment type. The file name is
// never parsed as a command line. Errors carry the text to show.
[[nodiscard]] Result<void> launchAttachment(const BugAttachment &attachment, const LaunchType *type, launch::Launcher &launcher);

// Files dropped onto the page, stored in `linksFolder` under free names, and
// the attachment each becomes (type by the stored file's extension, none for
// a plain file; description from the kind of file). A failure stops the
// storing: files stored before stay in the folder, and no attachment is made.
[[nodiscard]] Result<QList<BugAttachment>> storeDroppedAttachments(db::Connection &connection, const QString &linksFolder,
                                                                   const QList<links::TKVDragNDropLink> &items);

} // namespace kv::bugs
