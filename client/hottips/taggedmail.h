#pragma once
// What the e-mail composer attaches from the tips tagged for e-mail: each
// tagged body as an RTF document named after its tip, and each tagged
// attachment: a file of the tips' attachment folder as a file to attach, an
// address as a link for the text. Files outside that folder are left out and
// named, so a tip cannot make the composer send any file of the sender's disk.
#include <data/hottips/hottip.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::hottips {

struct TaggedMailPart {
    QString fileName;  // "<TIPID>.rtf" for a body, the file's own name otherwise
    QByteArray body;   // a body's RTF; empty for a file
    QString path;      // a file to attach; empty for a body
    qint64 hotTipsId = 0; // a body's tip (HOTTIPS_ID)
};

struct TaggedMail {
    QList<TaggedMailPart> parts;
    QStringList links;   // tagged web and mail addresses, "title: address"
    QStringList refused; // tagged files that were left out, with the reason
};

// Collects what `list` has tagged; `serverFolder` locates the tips' attachment folder.
TaggedMail collectTaggedMail(const TaggedHotTips &list, const QString &serverFolder);

} // namespace kv::hottips
