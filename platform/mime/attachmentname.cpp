#include "attachmentname.h"

#include <fs/cleanfilename.h>

namespace kv::mime {

// One set of cleaning rules serves every name taken from mail or files.
QString cleanAttachmentName(const QString &name, const QString &fallback)
{
    return fs::cleanFileName(name, QString(), fallback);
}

QString uniqueFileName(const QString &folder, const QString &name)
{
    return fs::cleanFileName(name, folder, QStringLiteral("Attachment"));
}

} // namespace kv::mime
