/*
 * Turns stored hot-tip text into objects in memory and decides who may edit a tip. SetMemo and
 * SetAttachments fill a THotTip from column text; its tags mark what goes out by e-mail, and the
 * process-wide TaggedHotTips list holds shared pointers to such tips, so a tag changed there shows
 * for each holder of the tip. HotTipRights is filled by one query on the user's row and then
 * answers from its flags without touching the database. A new number and an edit lock come back as
 * a Result, so the caller has to check for failure first.
 */
#include "hottip.h"

#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <fs/fileresolver.h>

#include <QDir>
#include <QRegularExpression>

namespace kv::hottips {

QString statusActive() { return QStringLiteral("Active"); }
QString statusInactive() { return QStringLiteral("Inactive"); }
QString statusPending() { return QStringLiteral("Pending"); }
QString statusTemplate() { return QStringLiteral("Template"); }

bool statusIs(const QString &status, const QString &value) { return status.compare(value, Qt::CaseInsensitive) == 0; }

void TKVAttachment::SetAsText(const QString &line)
{
    // Parsing again could move the split: with Title "a|b" and Location "c" set directly, AsText()
    // is "a|b|c", and splitting that at its first bar would give "a" and "b|c".
    if (line == AsText())
        return;
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        Title.clear();
        Location = line;
    } else {
        Title = line.left(bar);
        Location = line.mid(bar + 1);
    }
}

AttachmentPieces splitAttachmentLine(const QString &line)
{
    const QStringList pieces = line.split(QLatin1Char('|'));
    // value() answers an empty string for a missing piece, so a line without a bar needs no check.
    // Pieces after the second are dropped: "a|b|c" gives "a" and "b", where SetAsText keeps "b|c".
    return {pieces.value(0), pieces.value(1)};
}

QStringList attachmentLines(const QString &tipAttach)
{
    QString text = tipAttach;
    // CR LF has to go first; replacing CR alone first would turn each pair into two line breaks
    // and add empty lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty text would give one empty line, and so one blank attachment.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

bool isWebLocation(const QString &location)
{
    const QString upper = location.toUpper();
    for (const char *marker : {"HTTP://", "HTTPS://", "FTP://", "FTPS://", "MAILTO:"})
        if (upper.contains(QLatin1String(marker)))
            return true;
    return false;
}

bool THotTip::IsTagged() const
{
    if (MemoTagged)
        return true;
    for (const auto &a : Attachments)
        if (a->Tagged)
            return true;
    return false;
}

bool THotTip::SetTagged(bool tagged)
{
    // Untagging works whatever AllowEmail says; a refused tagging leaves the existing tags as they
    // were.
    if (tagged && !AllowEmail)
        return false;
    MemoTagged = tagged;
    for (auto &a : Attachments)
        a->Tagged = tagged;
    return true;
}

void THotTip::SetMemo(const QString &memo)
{
    QString text = memo;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    MemoLines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void THotTip::SetAttachments(const QString &tipAttach)
{
    // The new objects start untagged, so loading attachments again drops their tags.
    Attachments.clear();
    for (const QString &line : attachmentLines(tipAttach))
        Attachments << std::make_shared<TKVAttachment>(line);
}

bool TaggedHotTips::put(std::shared_ptr<THotTip> tip)
{
    if (!tip || !tip->AllowEmail)
        return false;
    for (auto &existing : m_tips) {
        if (existing->TipId == tip->TipId) {
            // Replacing in place keeps the entry's position in the list.
            existing = std::move(tip);
            return true;
        }
    }
    m_tips << std::move(tip);
    return true;
}

void TaggedHotTips::remove(const QString &tipId)
{
    m_tips.removeIf([&](const std::shared_ptr<THotTip> &t) { return t->TipId == tipId; });
}

std::shared_ptr<THotTip> TaggedHotTips::find(const QString &tipId) const
{
    for (const auto &t : m_tips)
        if (t->TipId == tipId)
            return t;
    return nullptr;
}

void TaggedHotTips::clearTags()
{
    for (auto &t : m_tips) {
        t->MemoTagged = false;
        for (auto &a : t->Attachments)
            a->Tagged = false;
    }
}

TaggedHotTips &stlTaggedHotTips()
{
    static TaggedHotTips list;
    return list;
}

Result<HotTipRights> HotTipRights::read(db::Connection &connection, qint64 usersId)
{
    auto rs = connection.query(QStringLiteral("SELECT OPERID, SEC_FEA_HOTTIPS, SEC_HT_PENDING, SEC_HT_MYPENDING, "
                                              "SEC_HT_INACTIVE, SEC_HT_TEMPLATES, SUPERVISOR FROM USERS "
                                              "WHERE USERS_ID = :id"),
                               {{QStringLiteral(":id"), usersId}});
    if (!rs)
        return rs.failure();
    if ((*rs)->isEmpty())
        return makeError(ErrorKind::NotFound, QStringLiteral("There is no user with the id %1.").arg(usersId));
    // The indexes follow the column order of the SELECT, so a column added in the middle shifts
    // every flag after it.
    const auto flag = [&](int i) { return (*rs)->value(i).toInt() != 0; };
    HotTipRights r;
    r.operId = (*rs)->value(0).toString();
    r.featureHotTips = flag(1);
    r.allPending = flag(2);
    r.myPending = flag(3);
    r.inactive = flag(4);
    r.templates = flag(5);
    r.supervisor = flag(6);
    return r;
}

bool HotTipRights::canEdit(const QString &status, const QString &manager) const
{
    if (featureHotTips)
        return true;
    // Without full administration the tip must be pending and managed by this user; the right to
    // all pending tips does not count here, only in canEditFromViewer.
    return myPending && statusIs(status, statusPending()) && manager.compare(operId, Qt::CaseInsensitive) == 0;
}

bool HotTipRights::canEditFromViewer(const QString &status) const
{
    return featureHotTips || (allPending && statusIs(status, statusPending()));
}

QStringList HotTipRights::views() const
{
    QStringList v;
    if (featureHotTips)
        v << QStringLiteral("All HotTips");
    if (allPending)
        v << QStringLiteral("All Pending");
    if (myPending)
        v << QStringLiteral("My Pending");
    if (inactive)
        v << QStringLiteral("Inactive");
    if (templates)
        v << QStringLiteral("Templates");
    return v;
}

QString saveRuleViolation(const QString &status, int keywordCount)
{
    if (statusIs(status, statusActive()) && keywordCount < 1)
        return QStringLiteral("An active HotTip needs at least one keyword.");
    return {};
}

QString formatTipId(qint64 number) { return QStringLiteral("TIP%1").arg(number, 7, 10, QLatin1Char('0')); }

Result<QString> newTipId(const std::function<QString()> &nextNumber)
{
    bool ok = false;
    const qint64 n = nextNumber().trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return makeError(ErrorKind::Failed, QStringLiteral("No number for a new HotTip could be taken."));
    // formatTipId pads but does not cut: 42 becomes "TIP0000042", while 10000000 would come out
    // with eight digits.
    if (n > 9999999)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The HotTip numbers are used up (%1).").arg(n));
    return formatTipId(n);
}

QString editLockPath(const QString &serverFolder, qint64 hotTipsId)
{
    const QString relative = QStringLiteral("USERS/HOTTIP%1.LCK").arg(hotTipsId);
    const QString path = fs::defaultFileResolver().resolveForWrite(serverFolder, relative);
    // An empty answer from the resolver falls back to the plain path under the server folder.
    return path.isEmpty() ? QDir(serverFolder).filePath(relative) : path;
}

QString editLockRefused()
{
    return QStringLiteral("Unable to open HotTip for editing.\r\n\r\nAnother user is currently editing the requested HotTip.");
}

Result<TFileLock *> takeEditLock(const QString &serverFolder, qint64 hotTipsId)
{
    TFileLock *lock = NetFileLock(editLockPath(serverFolder, hotTipsId));
    if (!lock)
        return makeError(ErrorKind::Conflict, editLockRefused());
    return lock;
}

} // namespace kv::hottips
