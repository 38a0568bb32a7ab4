#pragma once

// The files of a demo server folder beside its database: the report catalogue
// "KVREPORTS.XML" with the built-in engine and a few reports of each kind and
// their layouts in "Reports", and the attachments the demo hot tips point at.

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::newdb {

// Writes the catalogue and the layouts under `serverFolder` (each file under a
// temporary name, then renamed; an existing file is left as it is).
Result<void> writeDemoReports(const QString &serverFolder);

// The demo hot tips' attachment files, made in `folder` (created when
// missing); returns their paths, one per file, in a fixed order.
Result<QStringList> writeDemoTipAttachments(const QString &folder);

// The folder of the demo's hot tip attachments under the server folder.
inline QString demoTipAttachmentFolder() { return QStringLiteral("Links/HotTips"); }

// The status root folder of an installed server folder.
inline QString statusRootFolder() { return QStringLiteral("Status"); }

} // namespace kv::newdb
