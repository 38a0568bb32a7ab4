#include "bugdetails.h"

#include <foundation/notestamp.h>

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::bugs {

BugDetailsModel::BugDetailsModel(BugContext context) : m_context(std::move(context)) {}

Result<void> BugDetailsModel::open(qint64 bugsId)
{
    auto bug = loadBug(*m_context.connection, bugsId);
    if (!bug)
        return bug.failure();
    auto links = linkedInquiries(*m_context.connection, bugsId);
    if (!links)
        return links.failure();
    m_bugsId = bugsId;
    m_bug = *bug;
    m_links = *links;
    m_removedLinks.clear();
    m_emailChanged.clear();
    m_notes.clear();
    for (const NoteField &f : noteFields())
        m_notes.insert(QLatin1String(f.column), m_bug.value(QLatin1String(f.column)).toString());
    m_readOnly = false;
    m_readOnlyReason.clear();
    m_dirty = false;
    if (!m_lock.take(m_context.serverFolder, bugName())) {
        m_readOnly = true;
        m_readOnlyReason = m_lock.reason();
    } else if (!m_context.rights.edit) {
        m_readOnly = true;
        m_readOnlyReason = QStringLiteral("You may view known issues but not change them.");
    }
    return {};
}

QString BugDetailsModel::caption() const
{
    return QStringLiteral("Known Issue # ") + bugName() + (m_readOnly ? QStringLiteral(" [Read Only]") : QString());
}

QString BugDetailsModel::noteDialogText(const QString &column) const
{
    QString text = GetNoteStamp(m_context.rights.operId, m_context.now(), m_context.formats) + QStringLiteral("\r\n");
    if (m_context.rights.supervisor && !note(column).isEmpty())
        text += QStringLiteral("\r\n") + note(column);
    return text;
}

void BugDetailsModel::applyNoteDialog(const QString &column, const QString &memo)
{
    if (m_readOnly)
        return;
    QString text = memo;
    if (!m_context.rights.supervisor && !note(column).isEmpty()) {
        if (!text.endsWith(QLatin1Char('\n')))
            text += QStringLiteral("\r\n");
        text += note(column);
    }
    m_notes.insert(column, text);
    m_dirty = true;
}

Result<void> BugDetailsModel::linkInquiryNumber(const QString &inqNo)
{
    if (!m_context.rights.linkInquiries)
        return makeError(ErrorKind::Refused, QStringLiteral("You are not allowed to link inquiries to known issues."));
    auto id = findInquiryByNumber(*m_context.connection, inqNo);
    if (!id)
        return id.failure();
    return linkInquiryId(*id);
}

bool BugDetailsModel::isLinked(qint64 inquiryId) const
{
    for (const LinkedInquiry &l : m_links)
        if (l.inquiryId == inquiryId)
            return true;
    return false;
}

Result<void> BugDetailsModel::linkInquiryId(qint64 inquiryId)
{
    if (!m_context.rights.linkInquiries)
        return makeError(ErrorKind::Refused, QStringLiteral("You are not allowed to link inquiries to known issues."));
    if (m_readOnly)
        return makeError(ErrorKind::Conflict, m_readOnlyReason);
    auto rows = m_context.connection->query(
        QStringLiteral("SELECT INQNO, CONCOM, CONNAME, DESCR, CONEMAIL FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}});
    if (!rows)
        return rows.failure();
    if ((*rows)->eof())
        return makeError(ErrorKind::NotFound, QStringLiteral("Inquiry %1 was not found.").arg(inquiryId));
    if (isLinked(inquiryId))
        return makeError(ErrorKind::Conflict,
                         QStringLiteral("Inquiry %1 is linked to this known issue already.").arg((*rows)->value(0).toString()));
    LinkedInquiry l;
    l.inquiryId = inquiryId;
    l.inqNo = (*rows)->value(0).toString().left(8);
    l.company = (*rows)->value(1).toString().left(30);
    l.contact = (*rows)->value(2).toString().left(30);
    l.descr = (*rows)->value(3).toString().left(80);
    l.email = (*rows)->value(4).toString();
    l.addedOn = m_context.now();
    l.addedBy = m_context.rights.operId;
    m_links << l;
    m_dirty = true;
    return {};
}

void BugDetailsModel::unlink(int row)
{
    if (row < 0 || row >= m_links.size())
        return;
    if (m_links[row].linkId != 0)
        m_removedLinks << m_links[row].linkId;
    m_links.removeAt(row);
    m_dirty = true;
}

void BugDetailsModel::setEmailed(int row, bool emailed)
{
    if (row < 0 || row >= m_links.size() || !m_links[row].hasEmail())
        return;
    m_links[row].doNotEmail = !emailed;
    if (m_links[row].linkId != 0 && !m_emailChanged.contains(m_links[row].linkId))
        m_emailChanged << m_links[row].linkId;
    m_dirty = true;
}

Result<void> BugDetailsModel::save()
{
    if (m_readOnly)
        return makeError(ErrorKind::Conflict, m_readOnlyReason.isEmpty() ? bugLockRefused() : m_readOnlyReason);
    db::Connection &c = *m_context.connection;
    db::Transaction transaction(c);
    if (auto begun = transaction.begin(); !begun)
        return begun;
    for (const NoteField &f : noteFields()) {
        const QString column = QLatin1String(f.column);
        if (m_notes.value(column) != m_bug.value(column).toString())
            if (auto done = saveBugNote(c, m_bugsId, column, m_notes.value(column)); !done)
                return done;
    }
    for (qint64 id : m_removedLinks)
        if (auto done = unlinkInquiry(c, id); !done)
            return done;
    for (LinkedInquiry &l : m_links) {
        if (l.linkId == 0) {
            auto id = linkInquiry(c, m_bugsId, l.inquiryId, l.addedBy, l.addedOn);
            if (!id)
                return id.failure();
            l.linkId = *id;
            if (l.doNotEmail)
                if (auto done = setDoNotEmail(c, l.linkId, true); !done)
                    return done;
        } else if (m_emailChanged.contains(l.linkId)) {
            if (auto done = setDoNotEmail(c, l.linkId, l.doNotEmail); !done)
                return done;
        }
    }
    if (auto done = transaction.commit(); !done)
        return done;
    for (const NoteField &f : noteFields())
        m_bug.insert(QLatin1String(f.column), m_notes.value(QLatin1String(f.column)));
    m_removedLinks.clear();
    m_emailChanged.clear();
    m_dirty = false;
    return {};
}

} // namespace kv::bugs
