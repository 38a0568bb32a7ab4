#pragma once

#include <core/result.h>

#include <QSet>
#include <QString>

namespace kv::db {
class Connection;
}

namespace kv::services {

class MessageFolder;

// Where a drop file goes in the Inbox. A message keeps its base name, unless
// that name belongs to another message already: an Inbox file (".kve",
// ".ORIG" or ".ATT") or an EMAILINBOX row of that name that does not hold this
// very message. That happens when the fetcher's clock was set back and a
// time stamp repeated. The message then gets the next free name (its time
// stamp a millisecond later, or a "_<n>" suffix for a name that is not a time
// stamp), so no received message is ever overwritten by another.
// The same message imported again (a drop file whose delete failed) is
// recognised by its Inbox copy holding the same bytes, and keeps its name.
struct InboxName {
    QString baseName;
    bool again = false; // the Inbox copy is there already: only the row is written again
};

// Which of some message file names EMAILINBOX rows have, asked in one go for
// a batch's first candidates; other names are asked one at a time.
struct KnownRows {
    QSet<QString> asked;
    QSet<QString> withRows;
};
Result<KnownRows> knownRows(db::Connection &database, const QStringList &messageFileNames);

// `present`: the file names of the Inbox (upper case), read once per run;
// `claimed`: base names (upper case) given to other drop files of the run;
// `known`: rows asked for before, when given.
Result<InboxName> inboxNameFor(const QString &dropPath, const MessageFolder &inbox, db::Connection &database,
                               const QSet<QString> &present, const QSet<QString> &claimed,
                               const KnownRows *known = nullptr);
// The file names of a folder in upper case.
QSet<QString> upperCaseNames(const QString &folder);

// Two names of one file (both exist, on one device, with one inode).
bool sameFile(const QString &a, const QString &b);

// The candidate after `baseName` (see above).
QString nextInboxName(const QString &dropBaseName, int step);

} // namespace kv::services
