#pragma once

#include <core/result.h>
#include <mime/mimepart.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace kv::services {

// Stream names of the attachment archive.
QString attachStreamName(int index);  // "ATTACH" + 4 upper-case hex digits
QString headersStreamName(int index); // "HEADERS" + 4 upper-case hex digits
inline const QString indexStreamName() { return QStringLiteral("INDEX"); }

// One INDEX line (without its CR LF): the cleaned file name, TAB, the content
// type in capitals, TAB, the decoded size.
QString indexLine(const mime::DetachedPart &part);
// The name an attachment is listed under: base name only, no control or
// forbidden characters (so neither a TAB nor a line end can break the index).
QString attachmentFileName(const mime::DetachedPart &part);

// Writes the archive of a message into `path` (a compound file): ATTACH<k>,
// HEADERS<k> and INDEX for the parts in order. When `startFrom` names an
// existing archive, its streams are kept and those written here replace them.
Result<void> writeAttachmentArchive(const QString &path, const QList<mime::DetachedPart> &parts,
                                    const QString &startFrom = {});

// One attachment as read back from an archive.
struct ArchivedAttachment {
    QString fileName;
    QString contentType;
    qint64 size = 0;
    QByteArray content;
    QByteArray headers;
};
Result<QList<ArchivedAttachment>> readAttachmentArchive(const QString &path);

} // namespace kv::services
