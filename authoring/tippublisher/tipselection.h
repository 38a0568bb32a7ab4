#pragma once
// The publisher's start checks, login and tip selection without widgets:
// the single-instance lock, the login against the stored password hash, the
// tips with their keywords, the tags (tips and attachments) and their files
// in the program's folder, the keyword search, Tag All / Untag All and what
// Next hands to the creation step.
#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TFileLock;

namespace kv::db {
class Connection;
}

namespace kv::tippublisher {

// The lock that lets one publisher run per installation.
QString publisherLockPath(const QString &serverFolder);
QString publisherRunningText();
// One attempt at the lock; the message to show when another holds it.
Result<TFileLock *> takePublisherLock(const QString &serverFolder);

// Checks a login: the user id as typed (found without regard to case) and
// the password against the stored Argon2id hash exactly as typed. Errors
// carry the texts the login window shows.
Result<qint64> checkLogin(db::Connection &connection, const QString &userId, const QString &password);
QString invalidUserText();
QString invalidPasswordText();

// One row of the tip list.
struct TipRow {
    qint64 hotTipsId = 0;
    QString tipId;
    QString description;
    QString product;
    QDateTime startDate;
    QString keywords; // joined by ", "
    int hits = 0;
    QString memo;        // TIPMEMO as stored (RTF)
    QString attachments; // TIPATTACH
};

// One attachment of a tip (TKVWTAttachment).
struct TipAttachment {
    QString tipId;
    QString fileName;
    QString filePath;
    bool tagged = false;
    QString key() const { return tipId + QLatin1Char('|') + fileName + QLatin1Char('|') + filePath; }
};

// A sorted list without repeats.
class TagList {
public:
    bool contains(const QString &entry) const;
    // False when the entry is there already.
    bool add(const QString &entry);
    bool remove(const QString &entry);
    void clear() { m_entries.clear(); }
    int count() const { return int(m_entries.size()); }
    const QStringList &entries() const { return m_entries; }
    // Reads a tag file (missing: empty list); lines kept as they are.
    Result<void> load(const QString &path);
    // Writes it, one entry a line ended by CR LF, through a temporary file.
    Result<void> save(const QString &path) const;

private:
    QStringList m_entries;
};

// A row of the creation window's report table.
struct ReportRow {
    QString tipId;
    QString tipDesc;
    QStringList attachmentNames;
    int attachmentCount = 0;
};

class TipSelection {
public:
    TipSelection(std::shared_ptr<db::Connection> connection, QString programFolder);

    QString tipsFile() const;
    QString attachmentsFile() const;
    Result<void> loadTags();
    Result<void> saveTags() const;
    Result<void> saveAttachmentTags() const;

    // All tips, sorted by tip id.
    Result<void> loadTips();
    // The keyword search; no word reloads every tip.
    Result<void> find(const QString &text);
    // The words a search text gives: upper case, ( ) , . / ; \ as blanks.
    static QStringList searchWords(const QString &text);

    const QList<TipRow> &rows() const { return m_rows; }
    const TipRow *row(const QString &tipId) const;
    QList<TipAttachment> attachmentsOf(const QString &tipId) const;

    TagList &taggedTips() { return m_tips; }
    TagList &taggedAttachments() { return m_attachments; }
    bool isTagged(const QString &tipId) const { return m_tips.contains(tipId); }
    void toggleTip(const QString &tipId);
    void setAttachmentTagged(const TipAttachment &attachment, bool tagged);

    // The Tag All and Untag All choices and when they are offered.
    int attachmentCountOfAllTips() const;
    bool canTagAllTips() const;
    bool canTagAttachmentsOfTagged() const;
    bool canTagTipsAndAttachments() const;
    bool canUntagAttachments() const { return m_attachments.count() > 0; }
    bool canUntagTipsAndAttachments() const { return m_tips.count() > 0; }
    Result<void> tagAllTips();
    Result<void> tagAttachmentsOfTagged();
    void untagAllTips() { m_tips.clear(); }
    void untagAllAttachments() { m_attachments.clear(); }

    // Next: the tag files written and the report rows of the tagged tips.
    Result<QList<ReportRow>> next();

private:
    Result<QList<TipRow>> readTips(const QString &where, const QList<std::pair<QString, QVariant>> &params) const;

    std::shared_ptr<db::Connection> m_connection;
    QString m_programFolder;
    QList<TipRow> m_rows;
    QList<TipRow> m_allTips; // every tip, for the tag-all counts
    TagList m_tips;
    TagList m_attachments;
};

} // namespace kv::tippublisher
