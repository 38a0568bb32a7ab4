#pragma once

#include <core/result.h>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kv::services {

// The record of the messages the fetcher has taken from one mailbox, kept in
// the mail-drop folder beside the messages: one line "<unique id> TAB <base
// name>" per message, appended (and synced) once the message file is complete
// and before it gets its ".EML" name. It is what makes every message arrive
// exactly once:
// - a message whose unique id is listed is never downloaded again (with
//   "leave messages on server", and after a run that ended before its QUIT
//   made the deletions final);
// - a ".TXT" left by a run that was killed is complete when its base name is
//   listed (it only missed its rename) and incomplete otherwise.
// Ids the server no longer lists are dropped at each run, so the file stays
// as small as the mailbox.
class UidLedger {
public:
    // The ledger of `user` at `server` in `mailDropDir` (which ends with '/').
    UidLedger(const QString &mailDropDir, const QString &server, const QString &user);

    const QString &path() const { return m_path; }
    // Every ledger in the folder (any account), for the recovery of ".TXT" files.
    static QStringList allLedgers(const QString &mailDropDir);
    // The base names listed in a ledger file.
    static QStringList baseNamesIn(const QString &ledgerPath);

    Result<void> load();
    bool contains(const QString &uid) const { return m_entries.contains(key(uid)); }
    QString baseNameOf(const QString &uid) const { return m_entries.value(key(uid)); }
    // How an id is written into the file: as it stands when it is made of
    // printable ASCII as it should be, else as "sha256:" and its digest.
    static QString key(const QString &uid);
    int size() const { return int(m_entries.size()); }

    // Appends entries and syncs them to the disk before returning.
    Result<void> add(const QList<QPair<QString, QString>> &uidAndBaseNames);
    Result<void> add(const QString &uid, const QString &baseName) { return add({{uid, baseName}}); }
    // Keeps only the ids in `present` (rewritten atomically when anything goes).
    Result<void> keepOnly(const QStringList &present);

private:
    QString m_path;
    QHash<QString, QString> m_entries;
    QStringList m_order;
};

} // namespace kv::services
