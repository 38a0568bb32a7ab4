#pragma once
// One known issue as its window edits it: loaded under its edit lock (or
// read-only when another opener holds it or the user may not edit), its four
// note columns, and its links to inquiries; everything is stored together
// when the window is closed with OK.
#include "bugattachments.h"
#include "bugcontext.h"
#include "buglinks.h"
#include "buglock.h"
#include "bugvalues.h"

#include <QHash>
#include <QList>

namespace kv::bugs {

class BugDetailsModel {
public:
    explicit BugDetailsModel(BugContext context);

    // Loads the issue and takes its lock; NotFound when it is gone.
    [[nodiscard]] Result<void> open(qint64 bugsId);
    // A new issue: draws its number, fills the first values (created by and
    // owned by the user, the status list's default, type "Bug / Defect") and
    // the seed's, and takes the number's lock. When the lock cannot be taken
    // the error says so and the number stays used. Refused without the right
    // to add known issues.
    [[nodiscard]] Result<void> openNew(const BugSeed &seed = {});
    bool isNew() const { return m_bugsId <= 0; }
    // The window opened from an inquiry can link it in one step.
    void setInquiry(qint64 inquiryId) { m_inquiryId = inquiryId; }
    qint64 inquiryId() const { return m_inquiryId; }

    const BugContext &context() const { return m_context; }
    qint64 bugsId() const { return m_bugsId; }
    const BugRow &bug() const { return m_bug; }
    QString bugName() const { return m_bug.value(QStringLiteral("BUGNAME")).toString(); }
    QString caption() const;
    bool readOnly() const { return m_readOnly; }
    const QString &readOnlyReason() const { return m_readOnlyReason; }
    bool holdsLock() const { return m_lock.held(); }

    // The main values as the editors show them; changes are stored on save.
    const BugValues &values() const { return m_values; }
    void setValues(const BugValues &values);
    // The lookups of the editors (read on first use).
    [[nodiscard]] Result<BugLookups> lookups() const;

    // Attachments: changed in the window, stored on save.
    const QList<BugAttachment> &attachments() const { return m_attachments; }
    // A new attachment made by the user now (creator, date and, when the user
    // is not the owner, the flag saying so are set here).
    void addAttachment(BugAttachment attachment);
    void updateAttachment(int row, const QString &descr, const QString &fileName, qint64 linkType);
    void removeAttachment(int row);

    QString note(const QString &column) const { return m_notes.value(column); }
    // The first text of the add-note memo: the stamp (and, for a supervisor,
    // the whole text below it, which the supervisor may change).
    QString noteDialogText(const QString &column) const;
    // The memo after OK: a supervisor's memo becomes the note; anybody else's
    // goes above the earlier entries, which stay as they were.
    void applyNoteDialog(const QString &column, const QString &memo);

    const QList<LinkedInquiry> &links() const { return m_links; }
    // Adds a link to the inquiry with that number (stored on save); NotFound
    // for an unknown number, Conflict when it is linked already, Refused
    // without the right to link inquiries.
    [[nodiscard]] Result<void> linkInquiryNumber(const QString &inqNo);
    // The same by the inquiry's key (the window's own inquiry).
    [[nodiscard]] Result<void> linkInquiryId(qint64 inquiryId);
    bool isLinked(qint64 inquiryId) const;
    // Takes the link of that inquiry off (stored on save).
    void unlinkInquiryId(qint64 inquiryId);
    void unlink(int row);
    void setEmailed(int row, bool emailed);
    bool dirty() const { return m_dirty; }
    // The notice to the contacts of the linked inquiries (addresses once each).
    BugNotice notice() const;

    // Stores the values, notes, attachments and link changes in one
    // transaction (a new issue is inserted and gets its key); Conflict when
    // read-only, InvalidInput when the effort is no number.
    [[nodiscard]] Result<void> save();

private:
    BugContext m_context;
    qint64 m_bugsId = 0;
    qint64 m_inquiryId = 0;
    BugRow m_bug;
    QHash<QString, QString> m_notes;
    BugValues m_values;
    BugValues m_storedValues;
    QList<BugAttachment> m_attachments;
    QList<qint64> m_removedAttachments;
    QList<qint64> m_changedAttachments;
    QList<LinkedInquiry> m_links; // linkId 0: not stored yet
    QList<qint64> m_removedLinks;
    QList<qint64> m_emailChanged;
    BugEditLock m_lock;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    bool m_dirty = false;
};

} // namespace kv::bugs
