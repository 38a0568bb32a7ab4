#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kv::services {

// The record of the messages the fetcher has taken from one mailbox, kept in
// the mail-drop folder beside the messages: one line "<unique id> TAB <base
// name>" per message (a third field, "unlisted since", once the server stops
// listing it), appended (and synced) once the message file is complete and
// before it gets its ".EML" name. It is what makes every message arrive
// exactly once:
// - a message whose unique id is listed is never downloaded again (with
//   "leave messages on server", and after a run that ended before its QUIT
//   made the deletions final);
// - a ".TXT" left by a run that was killed is complete when its base name is
//   listed (it only missed its rename) and incomplete otherwise.
// An id the server stops listing is kept for `retentionDays` more days, so a
// server's one bad answer (an empty listing, "STAT 0 0") cannot make the next
// run fetch everything again; after that it is dropped, so the file stays
// about as small as the mailbox.
// A message whose id the server gave to more than one message of a listing
// (servers that make ids from the content) is recorded under a key of its
// own ("dup:" + base name) that no id matches: such an id never proves that a
// message was taken. With "leave messages on server" such messages would then
// be fetched again by every run, so there the key is the shared id with the
// message's size and its place among the listed messages of that id and size
// (sharedKey): a message is taken once while the server keeps listing it so.
// A shared key that the server stops listing is dropped at once (the places
// of the others may have moved).
class UidLedger {
public:
    static constexpr int retentionDays = 14;

    struct Entry {
        QString uid;
        QString baseName;
        bool ambiguous = false; // the id was not unique in the listing
        QString shared;         // when set, the entry's key (sharedKey)
    };

    // The ledger of `user` at `server` in `mailDropDir` (which ends with '/').
    UidLedger(const QString &mailDropDir, const QString &server, const QString &user);

    const QString &path() const { return m_path; }
    // Every ledger in the folder (any account), for the recovery of ".TXT" files.
    static QStringList allLedgers(const QString &mailDropDir);
    // The base names listed in a ledger file.
    static QStringList baseNamesIn(const QString &ledgerPath);

    Result<void> load();
    bool contains(const QString &uid) const { return m_entries.contains(key(uid)); }
    QString baseNameOf(const QString &uid) const { return m_entries.value(key(uid)).baseName; }
    // When the server stopped listing it; invalid while it is listed.
    QDateTime unlistedSince(const QString &uid) const { return m_entries.value(key(uid)).unlistedSince; }
    // How an id is written into the file: as it stands when it is made of
    // printable ASCII as it should be, else as "sha256:" and its digest.
    static QString key(const QString &uid);
    // The key of the `occurrence`-th message (from 0) of the listing with
    // this id and this size (-1: not announced).
    static QString sharedKey(const QString &uid, qint64 size, int occurrence);
    bool containsKey(const QString &key) const { return m_entries.contains(key); }
    QString baseNameOfKey(const QString &key) const { return m_entries.value(key).baseName; }
    int size() const { return int(m_entries.size()); }

    // Appends entries and syncs them to the disk before returning.
    Result<void> add(const QList<Entry> &entries);
    Result<void> add(const QString &uid, const QString &baseName) { return add(QList<Entry>{{uid, baseName, false}}); }
    // Takes note of the ids the server lists now: a listed id is kept; one
    // not listed is marked with `now` (once), and dropped when it has not
    // been listed for `retentionDays` days. Rewritten atomically when
    // anything changed.
    Result<void> noteListing(const QStringList &present, const QDateTime &now);
    // The same with the keys of the listed messages (key() or sharedKey()).
    Result<void> noteListedKeys(const QStringList &presentKeys, const QDateTime &now);

private:
    struct Stored {
        QString baseName;
        QDateTime unlistedSince;
    };
    QString m_path;
    QHash<QString, Stored> m_entries;
    QStringList m_order;
};

} // namespace kv::services
