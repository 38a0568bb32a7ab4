#include "uidledger.h"

#include <core/atomicfile.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

#include <unistd.h>

namespace kv::services {

namespace {
const QString ledgerPrefix = QStringLiteral("KvPop3-");
const QString ledgerSuffix = QStringLiteral(".uidl");

// A unique id is 1 to 70 printable characters (RFC 1939); one that is not
// (a server that ignores the rule) is kept by a digest, so that it can neither
// break the line format nor stop the mailbox from being fetched.
bool plainUid(const QString &uid)
{
    if (uid.isEmpty() || uid.size() > 200 || uid.startsWith(QLatin1String("sha256:")))
        return false;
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

UidLedger::UidLedger(const QString &mailDropDir, const QString &server, const QString &user)
{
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

static QList<QPair<QString, QString>> readEntries(const QString &path, bool *ok)
{
    QList<QPair<QString, QString>> entries;
    QFile f(path);
    *ok = true;
    if (!f.exists())
        return entries;
    if (!f.open(QIODevice::ReadOnly)) {
        *ok = false;
        return entries;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const int tab = line.indexOf('\t');
        if (tab <= 0) // a torn last line of a killed run is not an entry
            continue;
        entries.append({QString::fromLatin1(line.left(tab)), QString::fromLatin1(line.mid(tab + 1))});
    }
    return entries;
}

QStringList UidLedger::baseNamesIn(const QString &ledgerPath)
{
    bool ok = false;
    QStringList names;
    for (const auto &e : readEntries(ledgerPath, &ok))
        names << e.second;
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
        if (!m_entries.contains(e.first))
            m_order << e.first;
        m_entries.insert(e.first, e.second);
    }
    return {};
}

Result<void> UidLedger::add(const QList<QPair<QString, QString>> &entries)
{
    if (entries.isEmpty())
        return {};
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return makeError(QStringLiteral("Cannot write %1: %2").arg(m_path, f.errorString()));
    // A line torn by a kill has no line end; start on a fresh line then.
    QByteArray line;
    if (f.size() > 0) {
        QFile check(m_path);
        if (check.open(QIODevice::ReadOnly) && check.seek(f.size() - 1) && check.read(1) != "\n")
            line += '\n';
    }
    for (const auto &e : entries)
        line += key(e.first).toLatin1() + '\t' + e.second.toLatin1() + '\n';
    if (f.write(line) != line.size() || !f.flush() || ::fsync(f.handle()) != 0)
        return makeError(QStringLiteral("Cannot write %1: %2").arg(m_path, f.errorString()));
    for (const auto &e : entries) {
        const QString k = key(e.first);
        if (!m_entries.contains(k))
            m_order << k;
        m_entries.insert(k, e.second);
    }
    return {};
}

Result<void> UidLedger::keepOnly(const QStringList &present)
{
    QSet<QString> keep;
    for (const QString &uid : present)
        keep.insert(key(uid));
    QStringList order;
    QByteArray content;
    for (const QString &uid : m_order) {
        if (!keep.contains(uid))
            continue;
        order << uid;
        content += uid.toLatin1() + '\t' + m_entries.value(uid).toLatin1() + '\n';
    }
    if (order.size() == m_order.size())
        return {};
    if (auto r = writeFileAtomically(m_path, content); !r)
        return r;
    QHash<QString, QString> entries;
    for (const QString &uid : order)
        entries.insert(uid, m_entries.value(uid));
    m_entries = std::move(entries);
    m_order = std::move(order);
    return {};
}

} // namespace kv::services
