#pragma once
// What every hot-tip window shares: the in-memory tip (THotTip) with its
// attachments (TKVAttachment), the process-wide list of tips tagged for
// e-mail, the status values and the rights that govern them, the number of a
// new tip and the edit lock. Free of widgets and of the client, so the
// client's knowledge pages and the knowledge-base publisher both use it.
#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TFileLock;

namespace kv::db {
class Connection;
}

namespace kv::hottips {

// TIPSTATUS values as stored.
QString statusActive();
QString statusInactive();
QString statusPending();
QString statusTemplate();
// Whether a status names `value`, without regard to case (single records).
bool statusIs(const QString &status, const QString &value);

// One attachment line: title, "|", location.
class TKVAttachment {
public:
    explicit TKVAttachment(const QString &line) { SetAsText(line); }
    QString Title;
    QString Location;
    bool Tagged = false;
    QString AsText() const { return Title + QLatin1Char('|') + Location; }
    // Text before the first bar is the title (empty without a bar); the rest
    // is the location (the whole line without a bar). The same text as
    // AsText() changes nothing.
    void SetAsText(const QString &line);
};

// The editor's and viewer's reading of a line: the first bar-separated piece
// is the title, the second the location (a line without a bar: the whole
// line as title, no location).
struct AttachmentPieces {
    QString title;
    QString location;
};
AttachmentPieces splitAttachmentLine(const QString &line);
// The lines of a TIPATTACH text (CR LF, LF or CR separated; a trailing line
// break adds no line).
QStringList attachmentLines(const QString &tipAttach);
// True when the location is a web address (HTTP://, HTTPS://, FTP://,
// FTPS://, MAILTO: anywhere, any case) rather than a file path.
bool isWebLocation(const QString &location);

class THotTip {
public:
    QString TipId;
    QString Description;
    QDateTime TipDate; // invalid for a NULL TIPDATE
    QStringList MemoLines;
    QList<std::shared_ptr<TKVAttachment>> Attachments;
    QString MatchedKeywords;
    bool AllowPrint = false;
    bool AllowEmail = false;
    bool MemoTagged = false;
    qint64 HotTipsId = 0;

    bool IsTagged() const;
    // Tags (or untags) the body and every attachment; tagging needs AllowEmail.
    bool SetTagged(bool tagged);
    // From the text of TIPMEMO and TIPATTACH.
    void SetMemo(const QString &memo);
    void SetAttachments(const QString &tipAttach);
};

// The tips tagged for e-mail, one entry per TIPID (stlTaggedHotTips).
class TaggedHotTips {
public:
    // Adds the tip, or replaces the object of the entry with the same TIPID.
    // A tip whose AllowEmail is off never enters.
    bool put(std::shared_ptr<THotTip> tip);
    void remove(const QString &tipId);
    std::shared_ptr<THotTip> find(const QString &tipId) const;
    int count() const { return int(m_tips.size()); }
    const QList<std::shared_ptr<THotTip>> &tips() const { return m_tips; }
    // After sending: every tag cleared, the entries kept.
    void clearTags();
    void clear() { m_tips.clear(); }

private:
    QList<std::shared_ptr<THotTip>> m_tips;
};
// The list of this process.
TaggedHotTips &stlTaggedHotTips();

// The hot-tip rights of the logged-in user (USERS columns).
struct HotTipRights {
    QString operId;
    bool featureHotTips = false; // SEC_FEA_HOTTIPS: full administration
    bool allPending = false;     // SEC_HT_PENDING
    bool myPending = false;      // SEC_HT_MYPENDING
    bool inactive = false;       // SEC_HT_INACTIVE
    bool templates = false;      // SEC_HT_TEMPLATES
    bool supervisor = false;     // SUPERVISOR

    // Reads them from the USERS row.
    static Result<HotTipRights> read(db::Connection &connection, qint64 usersId);

    bool canCreate() const { return featureHotTips || myPending; }
    bool canDelete() const { return featureHotTips; }
    // Status, manager and the three permission flags in the editor.
    bool canChangeStatusAndManager() const { return featureHotTips; }
    // Editing a tip through the manager.
    bool canEdit(const QString &status, const QString &manager) const;
    // The viewer's edit link.
    bool canEditFromViewer(const QString &status) const;
    bool canSuggest() const { return allPending; }
    bool includesInactiveInPrint() const { return supervisor; }
    // The views of the manager this user may choose, in order.
    QStringList views() const;
};

// Why a tip cannot be saved as it stands; empty when it can.
QString saveRuleViolation(const QString &status, int keywordCount);

// "TIP" followed by seven digits.
QString formatTipId(qint64 number);
// The number of a new tip from a counter (GetAtomicNumber of "HOTTIPS",
// "TIPID"); the number is used up even when the editor is cancelled.
Result<QString> newTipId(const std::function<QString()> &nextNumber);

// The edit lock of a tip: "USERS/HOTTIP<key>.LCK" in the server folder.
QString editLockPath(const QString &serverFolder, qint64 hotTipsId);
QString editLockRefused();
// One attempt; the lock or the message to show.
Result<TFileLock *> takeEditLock(const QString &serverFolder, qint64 hotTipsId);

} // namespace kv::hottips
