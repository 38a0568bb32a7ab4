/*
 * Keeps one mailbox's record of taken messages as a tab-separated text file, mirrored in memory by
 * a hash and a list that holds the file's order. load() fills the memory, add() appends to the
 * file and then to the memory, and noteListedKeys() rewrites the file from memory alone. load()
 * therefore has to come first: entries that were not loaded would be missing after a rewrite.
 */
#include "uidledger.h"

#include <core/atomicfile.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTimeZone>

#include <unistd.h>

namespace kv::services {

namespace {
const QString ledgerPrefix = QStringLiteral("KvPop3-");
const QString ledgerSuffix = QStringLiteral(".uidl");
// Stamps are written in UTC to the second. With another format the marks in existing ledgers would
// no longer parse, and their entries would count as listed.
const QString stampFormat = QStringLiteral("yyyyMMddHHmmss");

// A unique id is 1 to 70 printable characters (RFC 1939); one that is not
// (a server that ignores the rule) is kept by a digest, so that it can neither
// break the line format nor stop the mailbox from being fetched.
bool plainUid(const QString &uid)
{
    // The three prefixes are reserved for keys made here. A server id that begins with one is
    // hashed, so it cannot collide with such a key.
    if (uid.isEmpty() || uid.size() > 200 || uid.startsWith(QLatin1String("sha256:"))
        || uid.startsWith(QLatin1String("dup:")) || uid.startsWith(QLatin1String("shared:")))
        return false;
    // Excludes space, tab, line ends and all non-ASCII, so a plain id survives the split at tabs
    // and the Latin-1 conversion unchanged.
    for (QChar c : uid)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    return true;
}
} // namespace

QString UidLedger::key(const QString &uid)
{
    if (plainUid(uid))
        return uid;
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString UidLedger::sharedKey(const QString &uid, qint64 size, int occurrence)
{
    // Size 1200, occurrence 0 and id "abc" give "shared:1200:0:abc". The id is filled in last
    // because a "%1" inside it would be taken as a placeholder by a later arg().
    return QStringLiteral("shared:%1:%2:%3").arg(size).arg(occurrence).arg(key(uid));
}

UidLedger::UidLedger(const QString &mailDropDir, const QString &server, const QString &user)
{
    // The server name is matched without regard to case, the user name exactly. The line feed
    // keeps "ab" + "c" apart from "a" + "bc".
    const QByteArray account = server.trimmed().toLower().toUtf8() + '\n' + user.toUtf8();
    const QString key = QString::fromLatin1(QCryptographicHash::hash(account, QCryptographicHash::Sha256).toHex().left(16));
    m_path = mailDropDir + ledgerPrefix + key + ledgerSuffix;
}

QStringList UidLedger::allLedgers(const QString &mailDropDir)
{
    QStringList out;
    const QDir dir(mailDropDir);
    for (const QString &name : dir.entryList({ledgerPrefix + QStringLiteral("*") + ledgerSuffix}, QDir::Files))
        out << dir.filePath(name);
    return out;
}

namespace {
struct Line {
    QString key;
    QString baseName;
    QDateTime unlistedSince;
};

QList<Line> readEntries(const QString &path, bool *ok)
{
    QList<Line> entries;
    QFile f(path);
    *ok = true;
    // A missing file is an empty ledger, not a failure; only a file that exists but cannot be
    // opened clears ok.
    if (!f.exists())
        return entries;
    if (!f.open(QIODevice::ReadOnly)) {
        *ok = false;
        return entries;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2 || fields[0].isEmpty()) // a torn last line of a killed run is not an entry
            continue;
        Line e{QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]), {}};
        if (fields.size() > 2) {
            e.unlistedSince = QDateTime::fromString(QString::fromLatin1(fields[2]), stampFormat);
            // Relabels the parsed digits as UTC without shifting them, which matches how lineFor()
            // writes them.
            e.unlistedSince.setTimeSpec(Qt::UTC);
        }
        entries.append(e);
    }
    return entries;
}

QByteArray lineFor(const QString &key, const QString &baseName, const QDateTime &unlistedSince)
{
    QByteArray line = key.toLatin1() + '\t' + baseName.toLatin1();
    if (unlistedSince.isValid())
        line += '\t' + unlistedSince.toUTC().toString(stampFormat).toLatin1();
    return line + '\n';
}
} // namespace

QStringList UidLedger::baseNamesIn(const QString &ledgerPath)
{
    bool ok = false;
    QStringList names;
    for (const auto &e : readEntries(ledgerPath, &ok))
        names << e.baseName;
    return names;
}

Result<void> UidLedger::load()
{
    bool ok = false;
    const auto entries = readEntries(m_path, &ok);
    if (!ok)
        return makeError(QStringLiteral("Cannot read %1").arg(m_path));
    m_entries.clear();
    m_order.clear();
    for (const auto &e : entries) {
        // A key may occur on several lines, since add() only appends: the last line's values win,
        // but the first line's place in the order stays.
        if (!m_entries.contains(e.key))
            m_order << e.key;
        m_entries.insert(e.key, {e.baseName, e.unlistedSince});
    }
    return {};
}

Result<void> UidLedger::add(const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return {};
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return makeError(QStringLiteral("Cannot write %1: %2").arg(m_path, f.errorString()));
    // A line torn by a kill has no line end; start on a fresh line then.
    QByteArray text;
    if (f.size() > 0) {
        QFile check(m_path);
        if (check.open(QIODevice::ReadOnly) && check.seek(f.size() - 1) && check.read(1) != "\n")
            text += '\n';
    }
    // A shared key takes precedence over the "dup:" form, and only an entry with neither is filed
    // under its id.
    auto keyOf = [](const Entry &e) {
        if (!e.shared.isEmpty())
            return e.shared;
        return e.ambiguous ? QStringLiteral("dup:") + e.baseName : key(e.uid);
    };
    for (const auto &e : entries)
        text += lineFor(keyOf(e), e.baseName, {});
    // flush() hands Qt's buffer to the system and fsync() puts it on the disk. Memory is updated
    // only after both succeed.
    if (f.write(text) != text.size() || !f.flush() || ::fsync(f.handle()) != 0)
        return makeError(QStringLiteral("Cannot write %1: %2").arg(m_path, f.errorString()));
    for (const auto &e : entries) {
        const QString k = keyOf(e);
        if (!m_entries.contains(k))
            m_order << k;
        m_entries.insert(k, {e.baseName, {}});
    }
    return {};
}

// key() never yields a "shared:" key, so this form drops every shared entry; a ledger that has
// them needs noteListedKeys().
Result<void> UidLedger::noteListing(const QStringList &present, const QDateTime &now)
{
    QStringList keys;
    for (const QString &uid : present)
        keys << key(uid);
    return noteListedKeys(keys, now);
}

Result<void> UidLedger::noteListedKeys(const QStringList &presentKeys, const QDateTime &now)
{
    const QSet<QString> listed(presentKeys.begin(), presentKeys.end());
    // With now at 20 March 12:00 the cutoff is 6 March 12:00; an entry marked exactly then is
    // still kept.
    const QDateTime cutoff = now.toUTC().addDays(-retentionDays);
    bool changed = false;
    // The new state is built aside, so a failed write leaves the memory as it was.
    QStringList order;
    QHash<QString, Stored> entries;
    QByteArray content;
    for (const QString &k : std::as_const(m_order)) {
        Stored e = m_entries.value(k);
        if (listed.contains(k)) {
            changed = changed || e.unlistedSince.isValid();
            e.unlistedSince = QDateTime();
        } else if (k.startsWith(QLatin1String("shared:"))) {
            changed = true;
            continue;
        } else if (!e.unlistedSince.isValid()) {
            // Entries under "dup:" match no listed key, so they are marked at the first listing
            // after they were added and expire from there.
            e.unlistedSince = now.toUTC();
            changed = true;
        } else if (e.unlistedSince < cutoff) {
            changed = true;
            continue;
        }
        order << k;
        content += lineFor(k, e.baseName, e.unlistedSince);
        entries.insert(k, e);
    }
    if (!changed)
        return {};
    if (auto r = writeFileAtomically(m_path, content); !r)
        return r;
    m_entries = std::move(entries);
    m_order = std::move(order);
    return {};
}

} // namespace kv::services
