#pragma once
// Listings of the Out and Deleted folders, read from the message files.
#include "mailflags.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv::mail {

struct MailFileRow {
    int fileId = 0;
    QString fileName;
    QString subject; // cut to 80
    QString msgTo;   // cut to 80
    QString msgFrom; // cut to 80
    QDateTime dateField;
    MsgState msgState = MsgState::Pending;
    QString msgStateSt;
};

// The Out folder: "*.KVE" (Pending), "*.OUT" (Sending), "*.KVF" (Error), in
// that order, any letter case. A file that the services move away between
// the scan and the read is skipped: the next refresh lists it where it went.
QList<MailFileRow> listOutbox(const QString &folder);
// The Deleted folder: "*.KVE" without state.
QList<MailFileRow> listDeleted(const QString &folder);

// Rows for the files `names` of `folder` found by a scan, numbered on from
// `rows`. A name whose file is gone by the time it is read is skipped.
void appendMailFiles(const QString &folder, const QStringList &names, MsgState state, QList<MailFileRow> &rows);

// The four post-office folders as local paths, each ending with '/'.
struct MailFolderPaths {
    QString inbox, out, sent, deleted;
    QString folder(MailFolder which) const;
};

// `setting` answers a POSTOFFICE key (INBOX, OUTBOX, SENT, DELETED); a
// blank value takes "PostOfficeBoxes/<In|Out|Sent|Deleted>/" below
// `serverFolder` (a local path). Stored values may use '\' and go through
// `toLocal` (the installation's rules for stored folders).
MailFolderPaths mailFolderPaths(const std::function<QString(const QString &)> &setting, const QString &serverFolder,
                                const std::function<QString(const QString &)> &toLocal);

} // namespace kv::mail
