/*
 * Holds what the user picks for publishing: the tips read from the database, the rows a keyword
 * search leaves, and two sorted tag lists for tips and attachments. Searches and tagging work in
 * memory, and the tags reach the disk through the save methods, to be read again by the publishing
 * run. The file also guards the program's start with a lock file and a login check. loadTips() or
 * find() must have filled the tip lists before attachments can be looked up.
 */
#include "tipselection.h"

#include <data/hottips/hottip.h>

#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <fs/fileresolver.h>
#include <passwords/userpasswords.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <core/atomicfile.h>

#include <algorithm>

namespace kv::tippublisher {

QString publisherLockPath(const QString &serverFolder)
{
    const QString relative = QStringLiteral("users/kvtippublisher.lck");
    const QString path = fs::defaultFileResolver().resolveForWrite(serverFolder, relative);
    // When the resolver gives no path, the plain joined one is used, so the lock attempt always
    // has a file name to work with.
    return path.isEmpty() ? QDir(serverFolder).filePath(relative) : path;
}

QString publisherRunningText()
{
    return QStringLiteral("Unable to run HotTips Publisher.\r\n\r\nAnother user is currently has HotTips Publisher "
                          "opened,\r\nand the program can only have one instance running per\r\ninstallation.");
}

Result<TFileLock *> takePublisherLock(const QString &serverFolder)
{
    const TFileLockAttempt attempt = NetFileLockTry(publisherLockPath(serverFolder));
    if (attempt.lock)
        return attempt.lock;
    // A lock held by this same process counts as a conflict too, so a second start inside one
    // process gets the same message. Other failures pass on the lock's own text.
    if (attempt.failure == TFileLockFailure::HeldByOther || attempt.failure == TFileLockFailure::HeldByThisProcess)
        return makeError(ErrorKind::Conflict, publisherRunningText());
    return makeError(ErrorKind::Io, attempt.message);
}

QString invalidUserText() { return QStringLiteral("The User Name specified is not valid!"); }
QString invalidPasswordText() { return QStringLiteral("The specified Password is invalid!"); }

// The id is trimmed and compared in upper case, so " smith " finds "Smith". If several ids differ
// only in case, the query sorts the lowest USERS_ID first. An unknown user and a wrong password
// give different messages.
Result<qint64> checkLogin(db::Connection &connection, const QString &userId, const QString &password)
{
    auto rs = connection.query(QStringLiteral("SELECT USERS_ID FROM USERS WHERE UPPER(OPERID) = :id ORDER BY USERS_ID"),
                               {{QStringLiteral(":id"), userId.trimmed().toUpper()}});
    if (!rs)
        return rs.failure();
    if ((*rs)->isEmpty())
        return makeError(ErrorKind::Refused, invalidUserText());
    const qint64 usersId = (*rs)->value(0).toLongLong();
    auto checked = CheckUserPassword(connection, usersId, userId.trimmed().toUpper(), password);
    // A check that could not be carried out is returned as its own error and is not reported as a
    // wrong password.
    if (!checked)
        return checked.failure();
    if (*checked != PasswordCheck::Accepted)
        return makeError(ErrorKind::Refused, invalidPasswordText());
    return usersId;
}

// The binary search relies on the entries being sorted, which add() and remove() both preserve.
bool TagList::contains(const QString &entry) const { return std::binary_search(m_entries.begin(), m_entries.end(), entry); }

// Inserts at the sorted place and refuses a duplicate: adding "B" to "A", "C" gives "A", "B", "C",
// and adding it again returns false and changes nothing.
bool TagList::add(const QString &entry)
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), entry);
    if (it != m_entries.end() && *it == entry)
        return false;
    m_entries.insert(it, entry);
    return true;
}

bool TagList::remove(const QString &entry)
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end() || *it != entry)
        return false;
    m_entries.erase(it);
    return true;
}

Result<void> TagList::load(const QString &path)
{
    // The old entries go first, so after a failed read the list is empty and does not hold tags of
    // an earlier file.
    m_entries.clear();
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    // Files with either kind of line end are accepted. Going through add() sorts the lines and
    // drops repeated ones, whatever order the file had.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        add(line);
    return {};
}

Result<void> TagList::save(const QString &path) const
{
    QByteArray bytes;
    for (const QString &e : m_entries)
        bytes += e.toUtf8() + "\r\n";
    return writeFileAtomically(path, bytes);
}

TipSelection::TipSelection(std::shared_ptr<db::Connection> connection, QString programFolder)
    : m_connection(std::move(connection)), m_programFolder(std::move(programFolder))
{
}

QString TipSelection::tipsFile() const { return QDir(m_programFolder).filePath(QStringLiteral("HotTips.txt")); }
QString TipSelection::attachmentsFile() const { return QDir(m_programFolder).filePath(QStringLiteral("HTAttach.txt")); }

Result<void> TipSelection::loadTags()
{
    if (auto r = m_tips.load(tipsFile()); !r)
        return r;
    return m_attachments.load(attachmentsFile());
}

// The tips are saved first; if that fails, the attachment file is not touched.
Result<void> TipSelection::saveTags() const
{
    if (auto r = m_tips.save(tipsFile()); !r)
        return r;
    return saveAttachmentTags();
}

Result<void> TipSelection::saveAttachmentTags() const { return m_attachments.save(attachmentsFile()); }

// The where text becomes part of the statement, so values belong in params. The left join keeps
// tips that have no product.
Result<QList<TipRow>> TipSelection::readTips(const QString &where, const QList<std::pair<QString, QVariant>> &params) const
{
    auto rs = m_connection->query(
        QStringLiteral("SELECT h.HOTTIPS_ID, h.TIPID, h.TIPDESC, h.TIPLDATE, h.TIPMEMO, h.TIPATTACH, p.PRODDESC "
                       "FROM HOTTIPS h LEFT JOIN PROD p ON p.PROD_ID = h.PROD_ID ")
            + where + QStringLiteral(" ORDER BY h.TIPID"),
        params);
    if (!rs)
        return rs.failure();
    // Keywords of every tip in one read, not one query per tip.
    auto keys = m_connection->query(QStringLiteral("SELECT HOTTIPS_ID, KEYWORD FROM HTKEYS ORDER BY HOTTIPS_ID, HTKEYS_ID"));
    if (!keys)
        return keys.failure();
    QHash<qint64, QStringList> keywords;
    for ((*keys)->first(); !(*keys)->eof(); (*keys)->next())
        keywords[(*keys)->value(0).toLongLong()] << (*keys)->value(1).toString();
    QList<TipRow> rows;
    rows.reserve((*rs)->rowCount());
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        TipRow row;
        row.hotTipsId = (*rs)->value(0).toLongLong();
        row.tipId = (*rs)->value(1).toString();
        row.description = (*rs)->value(2).toString();
        const QVariant date = (*rs)->value(3);
        // A null date becomes an invalid QDateTime, which can be told apart from a real date.
        row.startDate = date.isNull() ? QDateTime() : date.toDateTime();
        row.memo = (*rs)->value(4).toString();
        row.attachments = (*rs)->value(5).toString();
        row.product = (*rs)->value(6).toString();
        row.keywords = keywords.value(row.hotTipsId).join(QStringLiteral(", "));
        rows << row;
    }
    // Tip ids compare character by character.
    std::stable_sort(rows.begin(), rows.end(), [](const TipRow &a, const TipRow &b) { return a.tipId < b.tipId; });
    return rows;
}

Result<void> TipSelection::loadTips()
{
    auto rows = readTips(QString(), {});
    if (!rows)
        return rows.failure();
    m_rows = *rows;
    // The full list serves later searches and lookups, while m_rows is what a search narrows down.
    m_allTips = m_rows;
    return {};
}

// Upper case matches the UPPER(KEYWORD) in the query. "Disk, error (C:\tmp)" gives DISK, ERROR, C:
// and TMP. A percent sign or underscore is kept and works as a LIKE wildcard; without one, a word
// has to match the whole keyword.
QStringList TipSelection::searchWords(const QString &text)
{
    QString clean = text.toUpper();
    for (const QChar c : QStringLiteral("(),./;\\"))
        clean.replace(c, QLatin1Char(' '));
    return clean.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Result<void> TipSelection::find(const QString &text)
{
    const QStringList words = searchWords(text);
    // A search without any word shows all tips again, freshly read from the database.
    if (words.isEmpty())
        return loadTips();
    // Each word is a LIKE pattern of its own, bound, never spliced.
    QStringList tests;
    db::Params params;
    for (int i = 0; i < words.size(); ++i) {
        tests << QStringLiteral("UPPER(KEYWORD) LIKE :w%1").arg(i);
        params << std::pair{QStringLiteral(":w%1").arg(i), QVariant(words[i])};
    }
    // The count is the number of a tip's keyword rows that match at least one word; a row matching
    // two words counts once.
    auto hits = m_connection->query(
        QStringLiteral("SELECT HOTTIPS_ID, COUNT(*) FROM HTKEYS WHERE ") + tests.join(QStringLiteral(" OR "))
            + QStringLiteral(" GROUP BY HOTTIPS_ID"),
        params);
    if (!hits)
        return hits.failure();
    QHash<qint64, int> counts;
    for ((*hits)->first(); !(*hits)->eof(); (*hits)->next())
        counts.insert((*hits)->value(0).toLongLong(), (*hits)->value(1).toInt());
    // The tips are read only if none are held yet. Later searches filter the list in memory, so
    // changes in the database appear after the next loadTips().
    if (m_allTips.isEmpty()) {
        auto all = readTips(QString(), {});
        if (!all)
            return all.failure();
        m_allTips = *all;
    }
    m_rows.clear();
    for (const TipRow &tip : m_allTips) {
        if (!counts.contains(tip.hotTipsId))
            continue;
        // The hits go into a copy, so the full list keeps no counts from an earlier search.
        TipRow row = tip;
        row.hits = counts.value(tip.hotTipsId);
        m_rows << row;
    }
    return {};
}

// The full list comes first, so a tip hidden by the current search is still found. The pointer
// leads into these lists and is valid only until one of them is changed or loaded again.
const TipRow *TipSelection::row(const QString &tipId) const
{
    for (const TipRow &r : m_allTips)
        if (r.tipId == tipId)
            return &r;
    for (const TipRow &r : m_rows)
        if (r.tipId == tipId)
            return &r;
    return nullptr;
}

QList<TipAttachment> TipSelection::attachmentsOf(const QString &tipId) const
{
    QList<TipAttachment> list;
    const TipRow *tip = row(tipId);
    if (!tip)
        return list;
    // A line is split at its first bar: "a.pdf|C:\docs\a.pdf" gives the name "a.pdf" and the rest
    // as path. Without a bar the whole line is the name and the path stays empty. The tagged flag
    // is a snapshot and does not follow later changes.
    for (const QString &line : hottips::attachmentLines(tip->attachments)) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        TipAttachment a;
        a.tipId = tipId;
        a.fileName = bar < 0 ? line : line.left(bar);
        a.filePath = bar < 0 ? QString() : line.mid(bar + 1);
        a.tagged = m_attachments.contains(a.key());
        list << a;
    }
    return list;
}

void TipSelection::toggleTip(const QString &tipId)
{
    // remove() returns false when the tip was not tagged, and that is the case in which it has to
    // be added.
    if (!m_tips.remove(tipId))
        m_tips.add(tipId);
}

// Changes the list in memory only; saveTags() or saveAttachmentTags() writes it. Setting a state
// that already holds does nothing.
void TipSelection::setAttachmentTagged(const TipAttachment &attachment, bool tagged)
{
    if (tagged)
        m_attachments.add(attachment.key());
    else
        m_attachments.remove(attachment.key());
}

int TipSelection::attachmentCountOfAllTips() const
{
    int n = 0;
    for (const TipRow &r : m_allTips)
        n += int(hottips::attachmentLines(r.attachments).size());
    return n;
}

bool TipSelection::canTagAllTips() const { return m_tips.count() != m_allTips.size(); }

bool TipSelection::canTagAttachmentsOfTagged() const
{
    // The two counts are compared first, as they may spare the walk through the attachments of
    // each tagged tip. That walk ends at the first untagged one.
    if (m_tips.count() == 0 || m_attachments.count() == attachmentCountOfAllTips())
        return false;
    for (const QString &tip : m_tips.entries())
        for (const TipAttachment &a : attachmentsOf(tip))
            if (!a.tagged)
                return true;
    return false;
}

bool TipSelection::canTagTipsAndAttachments() const
{
    return canTagAllTips() && m_attachments.count() != attachmentCountOfAllTips();
}

Result<void> TipSelection::tagAllTips()
{
    for (const TipRow &r : m_rows)
        m_tips.add(r.tipId);
    return saveAttachmentTags();
}

Result<void> TipSelection::tagAttachmentsOfTagged()
{
    // Only rows of the current search result are visited, so tagged tips outside it keep their
    // attachment tags as they are.
    for (const TipRow &r : m_rows) {
        if (!m_tips.contains(r.tipId))
            continue;
        for (const TipAttachment &a : attachmentsOf(r.tipId))
            m_attachments.add(a.key());
    }
    return saveAttachmentTags();
}

Result<QList<ReportRow>> TipSelection::next()
{
    // The tags are saved before the report is built, so the files hold the same selection that the
    // report shows.
    if (auto saved = saveTags(); !saved)
        return saved.failure();
    QList<ReportRow> report;
    for (const QString &tipId : m_tips.entries()) {
        ReportRow row;
        row.tipId = tipId;
        for (const QString &key : m_attachments.entries()) {
            const QStringList parts = key.split(QLatin1Char('|'));
            // The whole first part is compared, so the tip "T1" does not pick up the attachments
            // of "T10".
            if (parts.value(0) == tipId)
                row.attachmentNames << parts.value(1);
        }
        row.attachmentCount = int(row.attachmentNames.size());
        // A tagged tip that is not among the loaded ones still gets its row, with the description
        // left empty.
        if (const TipRow *tip = this->row(tipId))
            row.tipDesc = tip->description;
        report << row;
    }
    return report;
}

} // namespace kv::tippublisher
