/*
 * Holds one known issue while it is edited: its values, notes, attachments and linked inquiries.
 * open or openNew fills this state and takes the issue's lock, the editing methods then change it
 * in memory and set m_dirty, and save writes the differences in one transaction. Stored rows that
 * were removed or changed are remembered by key in separate lists, while a row with key 0 is new
 * and gets inserted. m_bug and m_storedValues keep what the database holds, so that save can tell
 * what has changed.
 */
#include "bugdetails.h"

#include <foundation/notestamp.h>

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::bugs {

BugDetailsModel::BugDetailsModel(BugContext context) : m_context(std::move(context)) {}

// Everything is loaded into locals first, so a failed query leaves the model as it was. A lock
// that cannot be taken is no error here: the issue opens read-only with the reason.
Result<void> BugDetailsModel::open(qint64 bugsId)
{
    auto bug = loadBug(*m_context.connection, bugsId);
    if (!bug)
        return bug.failure();
    auto links = linkedInquiries(*m_context.connection, bugsId);
    if (!links)
        return links.failure();
    auto attachments = loadAttachments(*m_context.connection, bugsId);
    if (!attachments)
        return attachments.failure();
    m_bugsId = bugsId;
    m_bug = *bug;
    m_links = *links;
    m_attachments = *attachments;
    m_removedAttachments.clear();
    m_changedAttachments.clear();
    m_values = BugValues::fromRow(m_bug);
    m_storedValues = m_values;
    m_removedLinks.clear();
    m_emailChanged.clear();
    m_notes.clear();
    for (const NoteField &f : noteFields())
        m_notes.insert(QLatin1String(f.column), m_bug.value(QLatin1String(f.column)).toString());
    m_readOnly = false;
    m_readOnlyReason.clear();
    m_dirty = false;
    // The lock is tried before the edit right is checked, so the lock's reason wins when both
    // stand in the way.
    if (!m_lock.take(m_context.serverFolder, bugName())) {
        m_readOnly = true;
        m_readOnlyReason = m_lock.reason();
    } else if (!m_context.rights.edit) {
        m_readOnly = true;
        m_readOnlyReason = QStringLiteral("You may view known issues but not change them.");
    }
    return {};
}

// Prepares an issue that has no row yet; m_bugsId 0 makes save insert it. Failures up to the
// number check leave the model untouched, but a refused lock comes after the old state has been
// replaced, so the model must not be used as if the earlier issue were still open.
Result<void> BugDetailsModel::openNew(const BugSeed &seed)
{
    if (!m_context.rights.add)
        return makeError(ErrorKind::Refused, QStringLiteral("You are not allowed to add known issues."));
    if (!m_context.nextBugNumber)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("New known issues cannot be numbered here."));
    auto status = m_context.connection->scalar(
        QStringLiteral("SELECT I.FIELD_VAL FROM LISTS L JOIN LISTITEM I ON I.LISTS_ID = L.LISTS_ID WHERE UPPER(L.TABLE_NAME) = 'BUGS' "
                       "AND UPPER(L.FIELD_NAME) = 'STATUS' AND I.ISDEFAULT <> 0 ORDER BY L.LISTS_ID, I.LISTITEM_ID"));
    if (!status)
        return status.failure();
    // Drawn after the rights check and the status query, because a drawn number is used up even if
    // a later step fails.
    auto number = m_context.nextBugNumber();
    if (!number)
        return number.failure();
    bool whole = false;
    // Parsing and printing the number again normalizes it: " 0042 " becomes "42", while "42a" is
    // refused.
    const qint64 value = number->trimmed().toLongLong(&whole);
    if (!whole)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("'%1' is not a valid integer value").arg(*number));
    m_bugsId = 0;
    m_bug.clear();
    m_bug.insert(QStringLiteral("BUGNAME"), QString::number(value));
    m_bug.insert(QStringLiteral("LOGBY"), m_context.rights.operId);
    m_bug.insert(QStringLiteral("LOGDATE"), m_context.now());
    m_links.clear();
    m_removedLinks.clear();
    m_emailChanged.clear();
    m_attachments.clear();
    m_removedAttachments.clear();
    m_changedAttachments.clear();
    // The seed's own values win; type, owner and status are filled in only where the seed leaves
    // them unset.
    m_values = seed.values;
    if (m_values.issueType < 0)
        m_values.issueType = 0;
    if (m_values.owner.isEmpty())
        m_values.owner = m_context.rights.operId;
    if (m_values.status.isEmpty())
        m_values.status = status->toString();
    m_storedValues = BugValues();
    m_notes.clear();
    m_notes.insert(QStringLiteral("ISSUENOTE"), seed.issueNote);
    m_notes.insert(QStringLiteral("RESOLUTION"), seed.resolution);
    m_readOnly = false;
    m_readOnlyReason.clear();
    // A new issue counts as changed from the start, since none of it is stored yet.
    m_dirty = true;
    // Unlike in open, a refused lock is an error, as a new issue has nothing to show read-only.
    if (!m_lock.take(m_context.serverFolder, bugName()))
        return makeError(ErrorKind::Conflict, newBugLockRefused());
    return {};
}

void BugDetailsModel::setValues(const BugValues &values)
{
    // Setting equal values does not mark the issue as changed.
    if (m_readOnly || values == m_values)
        return;
    m_values = values;
    m_dirty = true;
}

Result<BugLookups> BugDetailsModel::lookups() const { return BugLookups::read(*m_context.connection); }

// Whatever key the caller passes is reset to 0, so save inserts the attachment. The date is always
// the current one, while a creator already given is kept.
void BugDetailsModel::addAttachment(BugAttachment attachment)
{
    if (m_readOnly)
        return;
    attachment.linkId = 0;
    if (attachment.addedBy.isEmpty())
        attachment.addedBy = m_context.rights.operId;
    attachment.addedOn = m_context.now();
    // The comparison uses the owner as edited now, which may differ from the stored one, and
    // ignores case.
    if (m_context.rights.operId.compare(m_values.owner, Qt::CaseInsensitive) != 0)
        attachment.sysFlag = 32768;
    m_attachments << attachment;
    m_dirty = true;
}

void BugDetailsModel::updateAttachment(int row, const QString &descr, const QString &fileName, qint64 linkType)
{
    if (m_readOnly || row < 0 || row >= m_attachments.size())
        return;
    BugAttachment &a = m_attachments[row];
    a.descr = descr.left(30);
    a.fileName = fileName;
    a.linkType = linkType;
    // Only stored rows need remembering, each key once; save inserts rows with key 0 anyway, with
    // their latest values.
    if (a.linkId > 0 && !m_changedAttachments.contains(a.linkId))
        m_changedAttachments << a.linkId;
    m_dirty = true;
}

void BugDetailsModel::removeAttachment(int row)
{
    if (m_readOnly || row < 0 || row >= m_attachments.size())
        return;
    // A stored row is deleted by save; an unsaved one just disappears. The key may stay in
    // m_changedAttachments without effect, because save looks it up only for attachments still in
    // the list.
    if (m_attachments[row].linkId > 0)
        m_removedAttachments << m_attachments[row].linkId;
    m_attachments.removeAt(row);
    m_dirty = true;
}

void BugDetailsModel::unlinkInquiryId(qint64 inquiryId)
{
    for (int i = 0; i < m_links.size(); ++i)
        if (m_links[i].inquiryId == inquiryId) {
            unlink(i);
            // Returning at once matters, as unlink has just shortened the list. One match is
            // enough, because linkInquiryId refuses an inquiry that is already linked.
            return;
        }
}

// Builds the message from the values as edited, saved or not. For issue 42 without a fixed date
// and with version 2.1 the subject is "Re: KI # 42 Fixed in version 2.1".
BugNotice BugDetailsModel::notice() const
{
    BugNotice n;
    n.subject = QStringLiteral("Re: KI # ") + bugName();
    if (m_values.fixedDate.isValid())
        n.subject += QStringLiteral(" completed ") + m_values.fixedDate.toString(m_context.formats.shortDateFormat) + QLatin1Char('.');
    if (!m_values.fixedVersion.trimmed().isEmpty())
        n.subject += QStringLiteral(" Fixed in version ") + m_values.fixedVersion;
    n.issueText = n.subject + QStringLiteral("<br/>Description: ") + m_values.descr.toHtmlEscaped() + QStringLiteral("<br/>");
    for (const LinkedInquiry &l : m_links) {
        const QString address = l.email.trimmed();
        if (l.doNotEmail || address.isEmpty())
            continue;
        // Addresses differing only in case count as one, and the first spelling is kept. Both
        // lists grow together, so recipientInquiries[i] is the first inquiry that brought
        // recipients[i].
        bool seen = false;
        for (const QString &r : n.recipients)
            seen = seen || r.compare(address, Qt::CaseInsensitive) == 0;
        if (!seen) {
            n.recipients << address;
            n.recipientInquiries << l.inquiryId;
        }
    }
    n.inquiryId = m_inquiryId;
    return n;
}

QString BugDetailsModel::caption() const
{
    return QStringLiteral("Known Issue # ") + bugName() + (m_readOnly ? QStringLiteral(" [Read Only]") : QString());
}

// Gives the text the note dialog starts with. A supervisor gets the whole old note below the stamp
// and may edit it; other users get the stamp alone, and applyNoteDialog puts the old note back.
// Both methods must test the same right, or the old note would be lost or doubled.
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
        // Keeps the new entry and the old note on separate lines: "new" and "old" become
        // "new\r\nold", while a memo that already ends in a line feed gets no second break.
        if (!text.endsWith(QLatin1Char('\n')))
            text += QStringLiteral("\r\n");
        text += note(column);
    }
    m_notes.insert(column, text);
    m_dirty = true;
}

Result<void> BugDetailsModel::linkInquiryNumber(const QString &inqNo)
{
    // linkInquiryId checks this right again; testing it here as well refuses the user before any
    // inquiry is looked up.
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
    // Checked after the query so that the message can give the inquiry's number instead of its
    // key. isLinked looks at the edited list, so an inquiry unlinked but not yet saved can be
    // linked again.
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

// Only a stored link is noted for deletion; one added since the last save simply leaves the list.
void BugDetailsModel::unlink(int row)
{
    if (row < 0 || row >= m_links.size())
        return;
    if (m_links[row].linkId != 0)
        m_removedLinks << m_links[row].linkId;
    m_links.removeAt(row);
    m_dirty = true;
}

// The flag is stored the other way round, as doNotEmail. A link without an e-mail address is left
// alone, and an unsaved link is not noted because save writes its flag right after inserting it.
void BugDetailsModel::setEmailed(int row, bool emailed)
{
    if (row < 0 || row >= m_links.size() || !m_links[row].hasEmail())
        return;
    m_links[row].doNotEmail = !emailed;
    if (m_links[row].linkId != 0 && !m_emailChanged.contains(m_links[row].linkId))
        m_emailChanged << m_links[row].linkId;
    m_dirty = true;
}

// Works on copies of the attachments and links, and changes the model only after the commit. A
// failure before that leaves m_dirty and the lists of pending changes in place, so save can be
// called again.
Result<void> BugDetailsModel::save()
{
    if (m_readOnly)
        return makeError(ErrorKind::Conflict, m_readOnlyReason.isEmpty() ? bugLockRefused() : m_readOnlyReason);
    // An effort that cannot be read is reported before the transaction begins.
    if (auto effort = m_values.effortValue(); !effort)
        return effort.failure();
    db::Connection &c = *m_context.connection;
    db::Transaction transaction(c);
    if (auto begun = transaction.begin(); !begun)
        return begun;
    const QVariantMap columns = m_values.columns();
    qint64 insertedId = 0;
    if (m_bugsId <= 0) {
        db::Params params{{QStringLiteral("BUGNAME"), bugName()},
                          {QStringLiteral("LOGBY"), m_bug.value(QStringLiteral("LOGBY")).toString().left(8)},
                          {QStringLiteral("LOGDATE"), m_bug.value(QStringLiteral("LOGDATE"))}};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            params.append({it.key(), it.value()});
        for (const NoteField &f : noteFields()) {
            const QString text = m_notes.value(QLatin1String(f.column));
            params.append({QLatin1String(f.column), text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text)});
        }
        auto id = c.insert(QStringLiteral("BUGS"), QStringLiteral("BUGS_ID"), params);
        if (!id)
            return id.failure();
        insertedId = *id;
    } else {
        // One changed value rewrites all value columns, each as "NAME = :NAME". With unchanged
        // values the statement is skipped, so a save that touches only notes or links does not
        // update them.
        if (m_values != m_storedValues) {
            QStringList sets;
            db::Params params;
            for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
                sets << it.key() + QStringLiteral(" = :") + it.key();
                params.append({QLatin1Char(':') + it.key(), it.value()});
            }
            params.append({QStringLiteral(":BUGS_ID_KEY"), m_bugsId});
            auto done = c.execute(QStringLiteral("UPDATE BUGS SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE BUGS_ID = :BUGS_ID_KEY"),
                                  params);
            if (!done)
                return done.failure();
            // No row updated means the issue's row is gone; returning here keeps the notes,
            // attachments and links from being written for it.
            if (*done == 0)
                return makeError(ErrorKind::NotFound, QStringLiteral("Known issue %1 was not found.").arg(m_bugsId));
        }
        for (const NoteField &f : noteFields()) {
            const QString column = QLatin1String(f.column);
            // m_bug holds the notes as last loaded or saved, so unchanged notes are not written
            // again.
            if (m_notes.value(column) != m_bug.value(column).toString())
                if (auto done = saveBugNote(c, m_bugsId, column, m_notes.value(column)); !done)
                    return done;
        }
    }
    // The rows below need the issue's key, which for a new issue exists only since the insert
    // above.
    const qint64 bugsId = m_bugsId > 0 ? m_bugsId : insertedId;
    QList<BugAttachment> attachments = m_attachments;
    for (qint64 id : m_removedAttachments)
        if (auto done = deleteAttachment(c, id); !done)
            return done;
    for (BugAttachment &a : attachments)
        if (a.linkId == 0 || m_changedAttachments.contains(a.linkId))
            if (auto done = storeAttachment(c, bugsId, a); !done)
                return done;
    // Old links go before new ones are inserted. An inquiry unlinked and linked again in one
    // session has its old key here and a new entry with key 0 below, so its old row is deleted and
    // a fresh one made.
    for (qint64 id : m_removedLinks)
        if (auto done = unlinkInquiry(c, id); !done)
            return done;
    // Keys given inside the transaction count only once it is committed.
    QList<LinkedInquiry> links = m_links;
    for (LinkedInquiry &l : links) {
        if (l.linkId == 0) {
            auto id = linkInquiry(c, bugsId, l.inquiryId, l.addedBy, l.addedOn);
            if (!id)
                return id.failure();
            l.linkId = *id;
            // linkInquiry is not given the e-mail flag, so a new link that must not be e-mailed
            // needs this second write.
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
    m_bugsId = bugsId;
    m_bug.insert(QStringLiteral("BUGS_ID"), bugsId);
    m_links = links;
    m_attachments = attachments;
    m_removedAttachments.clear();
    m_changedAttachments.clear();
    m_storedValues = m_values;
    if (m_context.issueSaved)
        m_context.issueSaved(bugsId);
    // The saved notes become the basis the next save compares with; otherwise it would write them
    // again.
    for (const NoteField &f : noteFields())
        m_bug.insert(QLatin1String(f.column), m_notes.value(QLatin1String(f.column)));
    m_removedLinks.clear();
    m_emailChanged.clear();
    m_dirty = false;
    return {};
}

} // namespace kv::bugs
