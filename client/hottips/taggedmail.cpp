/*
 * Walks the tagged tips in list order and sorts what is tagged into mail parts, links and
 * refusals. A tip's body and its attachments are tagged independently, so a tip may give either or
 * both, the body first.
 */
#include "taggedmail.h"

#include "tipattachments.h"

#include <fs/cleanfilename.h>
#include <richtext/rtfreader.h>

#include <QFileInfo>

namespace kv::hottips {

TaggedMail collectTaggedMail(const TaggedHotTips &list, const QString &serverFolder)
{
    TaggedMail mail;
    for (const auto &tip : list.tips()) {
        if (tip->MemoTagged) {
            TaggedMailPart part;
            part.fileName = fs::cleanFileName(tip->TipId, {}, QStringLiteral("tip")) + QStringLiteral(".rtf");
            part.body = richtext::rtfBytesFromStoredText(tip->MemoLines.join(QStringLiteral("\r\n")));
            part.hotTipsId = tip->HotTipsId;
            mail.parts << part;
        }
        for (const auto &a : tip->Attachments) {
            if (!a->Tagged)
                continue;
            // An existing file is treated as a file even if its name looks like an address, so it
            // still has to pass the folder check below.
            if (!QFileInfo::exists(a->Location) && isWebLocation(a->Location)) {
                mail.links << (a->Title.isEmpty() ? a->Location : a->Title + QStringLiteral(": ") + a->Location);
            } else if (liesInAttachmentRoot(serverFolder, a->Location)) {
                TaggedMailPart part;
                // The resolved path is used, so a link is attached under its target's name.
                part.path = QFileInfo(a->Location).canonicalFilePath();
                part.fileName = QFileInfo(part.path).fileName();
                mail.parts << part;
            } else {
                mail.refused << QStringLiteral("%1: %2 is not a file of the hot tips' attachment folder.").arg(tip->TipId, a->Location);
            }
        }
    }
    return mail;
}

} // namespace kv::hottips
