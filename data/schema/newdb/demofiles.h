#pragma once

// The files of a demo server folder beside its database: the report catalogue
// "KVREPORTS.XML" with the built-in engine and a few reports of each kind and
// their layouts in "Reports", and the attachments the demo hot tips point at.

#include <core/result.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::newdb {

// Writes the catalogue and the layouts under `serverFolder` (each file under a
// temporary name, then renamed; an existing file is left as it is).
Result<void> writeDemoReports(const QString &serverFolder);

// The demo hot tips' attachment files, made in `folder` (created when
// missing); returns their paths, one per file, in a fixed order.
Result<QStringList> writeDemoTipAttachments(const QString &folder);

// The installation's default Contacts layout "SAPROMPTS.INI" in the server
// folder: captions and widths for contact, company, phone, e-mail and city,
// the quick filter on the company (an existing file is left as it is).
Result<void> writeDemoContactPrompts(const QString &serverFolder);

// One message of the demo inbox, as the importer leaves it in the post
// office Inbox folder: the message file under `fileName` and, with
// attachments, its ".ATT" archive beside it (the message then holds the text
// part only, as after splitting).
struct DemoInboxMessage {
    QString fileName;
    QString fromName;
    QString fromAddress;
    QString to;
    QString subject;
    QDateTime received;
    bool attachments = false;
};
Result<void> writeDemoInboxMessage(const QString &inboxFolder, const DemoInboxMessage &message);
// The name and content of the attachment the demo's messages with attachments carry.
QString demoInboxAttachmentName();
QByteArray demoInboxAttachmentContent(const DemoInboxMessage &message);

// The folder of the demo's hot tip attachments under the server folder.
inline QString demoTipAttachmentFolder() { return QStringLiteral("Links/HotTips"); }

// The status root folder of an installed server folder.
inline QString statusRootFolder() { return QStringLiteral("Status"); }

} // namespace kv::newdb
