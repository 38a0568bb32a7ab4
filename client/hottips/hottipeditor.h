#pragma once
// The editor's model (THotTipsEditor without widgets): one tip, new or loaded,
// changed in memory and written once by save(): the tip row and its keyword
// rows in one transaction. Keywords are kept as three lists (all keywords of
// the tip as edited, those to delete, those to save) so that a keyword added
// and deleted before saving writes nothing.
//
// Editing an existing tip holds its edit lock (USERS/HOTTIP<key>.LCK) for as
// long as the model lives. Where the lock is required (the manager) a held
// lock refuses the edit; elsewhere (the viewer's edit link, which once took
// no lock and let the last save win) the tip opens read-only and cannot be
// saved while another user edits it.
#include "hottipcontext.h"

#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class TFileLock;

namespace kv::hottips {

// An entry of a drop-down list: the text shown and the value kept.
struct Choice {
    QString text;
    QVariant value;
};

struct KeywordRecord {
    qint64 id = 0;        // HTKEYS_ID; below 1 until saved
    qint64 hotTipsId = 0; // the owning tip; corrected at save for a new tip
    QString keyword;
};

// What a template tip brings along: its body and its attachment lines.
struct TemplateContent {
    QString memo;
    QString attachText;
};

class HotTipEditorModel {
public:
    enum class LockPolicy { None, Required, OrReadOnly };
    enum class Field { None, TipId, Description, Category, Keywords };
    struct Problem {
        QString message;
        Field focus = Field::None;
    };
    struct Values {
        QString tipId;
        QString description;
        QString memo;          // the body as stored (RTF)
        QVariant categoryId;   // invalid: none chosen
        QVariant prodId;       // invalid: none chosen
        QString manager;       // OPERID
        QString status;
        bool allowPrint = false;
        bool allowEmail = false;
        bool allowPublish = false;
        QDateTime tipDate;
        QDateTime lastModifiedOn; // invalid: never
        QString lastModifiedBy;
    };

    explicit HotTipEditorModel(HotTipContext context);
    ~HotTipEditorModel(); // gives the edit lock up
    HotTipEditorModel(const HotTipEditorModel &) = delete;
    HotTipEditorModel &operator=(const HotTipEditorModel &) = delete;

    // A new tip: the next number proposed (and used up), status "Pending",
    // the user as manager, no category or product.
    [[nodiscard]] Result<void> NewHotTip();
    // An existing tip; NotFound when it is gone, Conflict when the lock is
    // required and held by another user.
    [[nodiscard]] Result<void> EditHotTip(qint64 hotTipsId, LockPolicy lock);

    bool isNew() const { return m_hotTipsId < 1; }
    qint64 hotTipsId() const { return m_hotTipsId; }
    bool readOnly() const { return m_readOnly; }
    const QString &readOnlyReason() const { return m_readOnlyReason; }
    bool holdsLock() const { return m_lock != nullptr; }
    // Manager, status and the three permission boxes.
    bool canChangeAdministration() const { return m_context.rights.canChangeStatusAndManager(); }
    const HotTipContext &context() const { return m_context; }

    Values values;

    // The lists of the Options page.
    [[nodiscard]] Result<QList<Choice>> categories() const;
    [[nodiscard]] Result<QList<Choice>> products(const QVariant &categoryId) const;
    [[nodiscard]] Result<QList<Choice>> managers() const;
    static QStringList statuses();
    // The category of a product (when the tip is loaded).
    [[nodiscard]] Result<QVariant> categoryOfProduct(const QVariant &prodId) const;

    // Keywords.
    QStringList keywordCaptions() const;
    bool KeywordIsFree(const QString &text) const;
    // Errors carry the text the user sees ("Unable to add duplicate keyword.").
    [[nodiscard]] Result<void> addKeyword(const QString &text);
    void deleteKeyword(const QString &caption);
    [[nodiscard]] Result<void> editKeyword(const QString &caption, const QString &newText);
    int pendingDeletes() const { return int(m_deleteKeys.size()); }
    int pendingSaves() const { return int(m_saveKeys.size()); }

    // Attachments as the editor lists them (title, location).
    struct Attachment {
        QString title;
        QString location;
    };
    QList<Attachment> attachments;
    // A new or changed attachment: title and location cleaned, a local file
    // stored in the tip's attachment folder.
    [[nodiscard]] Result<Attachment> prepareAttachment(const QString &title, const QString &location) const;
    void setAttachmentsFromText(const QString &tipAttach, bool append);
    QString attachmentText() const;

    // Templates.
    [[nodiscard]] Result<QList<Choice>> templates() const;
    [[nodiscard]] Result<TemplateContent> loadTemplate(qint64 hotTipsId) const;

    // The checks of OK, in order; nothing when the tip can be saved.
    [[nodiscard]] Result<std::optional<Problem>> validate() const;
    // Leaving the Options page needs a category and a product.
    std::optional<Problem> optionsProblem() const;
    // Checks and writes (`values.memo` holds the body).
    [[nodiscard]] Result<std::optional<Problem>> save();

    static QString optionsRequiredText() { return QStringLiteral("A valid category and product is required."); }

private:
    std::shared_ptr<KeywordRecord> lastWithKeyword(const QString &keyword) const;

    HotTipContext m_context;
    qint64 m_hotTipsId = 0;
    QString m_loadedTipId;
    Values m_loaded; // for the administration fields a user without the right cannot change
    bool m_readOnly = false;
    QString m_readOnlyReason;
    TFileLock *m_lock = nullptr; // held while editing an existing tip
    QList<std::shared_ptr<KeywordRecord>> m_allKeys, m_deleteKeys, m_saveKeys;
};

} // namespace kv::hottips
