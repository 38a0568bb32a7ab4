#pragma once
// Listings of the Out and Deleted folders, read from the message files.
#include "mailflags.h"

#include <QDateTime>
#include <QList>
#include <QString>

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

} // namespace kv::mail
