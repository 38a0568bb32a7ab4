#pragma once
// The e-mail template store: the template designer's data module. It owns the
// connection and every statement the designer runs on the two document tables
// (EmailTemplates, EmailSignatures), the merge keyword catalogue and the six
// GlobalSettings rows of styles and defaults. Windows never write SQL: they
// call these operations. Every value from outside is bound, never spliced.
#include "styletext.h"

#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>

namespace kv::db {
class Connection;
}

namespace kv::authoring {

enum class DocumentKind { Template, Signature };

// One row of the list query: the document's columns without its text, and
// the OperIDs of its creator and last editor.
struct DocumentRow {
    qint64 id = 0;
    QString group;
    QString name;
    QDateTime createdOn;
    QString createdByUser;
    QDateTime modifiedOn;
    QString modifiedByUser;
};

// The properties query: the row and the two OperIDs.
struct DocumentProperties {
    DocumentRow row;
    qint64 createdBy = 0;
    qint64 modifiedBy = 0;
};

struct MergeKeyword {
    qint64 id = 0;
    QString keyword;
    QString table;
    QString field;
    QString group;
};

// Which of the two defaults of a kind.
enum class DefaultUse { Inquiry, General };

// The outcome of setting an inquiry default: the update and the insert run
// one after the other; both changing nothing is a failure the caller reports.
enum class DefaultSetOutcome { Updated, Inserted, NothingChanged };

// Where a default-setting step failed.
struct DefaultSetError {
    enum class Step { Update, Insert } step = Step::Update;
    QString message;
};

class Tdm {
public:
    explicit Tdm(std::shared_ptr<db::Connection> connection);

    db::Connection &connection() const { return *m_connection; }

    // The GlobalSettings keys of a kind.
    static QString styleKey(DocumentKind kind);
    static QString defaultKey(DocumentKind kind, DefaultUse use);

    // qry_GetTemplateList / qry_GetSignatureList.
    Result<QList<DocumentRow>> documentList(DocumentKind kind) const;
    // qry_GetTemplate / qry_GetSignature: nullopt when there is no such row.
    Result<std::optional<QString>> documentData(DocumentKind kind, qint64 id) const;
    // qry_getTemplateProperties / qry_GetSignatureProperties.
    Result<std::optional<DocumentProperties>> documentProperties(DocumentKind kind, qint64 id) const;
    // cmd_SaveNewTemplate / cmd_SaveNewSignature and the two copy commands
    // (the same insert): returns the new ID.
    Result<qint64> insertDocument(DocumentKind kind, const QString &group, const QString &name, const QString &data,
                                  qint64 createdBy, const QDateTime &createdOn, qint64 modifiedBy,
                                  const QDateTime &modifiedOn);
    // cmd_UpdateHTMLTemplate / cmd_UpdateSignature: rows changed.
    Result<int> updateDocument(DocumentKind kind, qint64 id, const QString &data, qint64 modifiedBy,
                               const QDateTime &modifiedOn);
    // cmd_SaveTemplateProperties / cmd_SaveSignatureProperties: rows changed.
    Result<int> saveProperties(DocumentKind kind, qint64 id, const QString &group, const QString &name);
    // cmd_DeleteHTMLTemplate / cmd_DeleteSignature: rows changed.
    Result<int> deleteDocument(DocumentKind kind, qint64 id);

    // qry_GetGroupings: the keyword groups, descending.
    Result<QStringList> keywordGroups() const;
    // qry_GetKeywords for one group.
    Result<QList<MergeKeyword>> keywords(const QString &group) const;
    // qry_GetInquiryList: at most ten inquiry numbers.
    Result<QStringList> inquiryNumbers() const;
    // qry_GetMergeInfo: the merge row of an inquiry as column -> value (each
    // column under its own name and TABLE.COLUMN); nullopt without a row.
    Result<std::optional<QVariantMap>> mergeRow(const QString &inqNo) const;

    // qry_GetCSS / qry_GetCSSSignature: the stored style text, nullopt without a row.
    Result<std::optional<QString>> styleText(DocumentKind kind) const;
    // The style of a kind (a missing row reads as an empty style).
    Result<TemplateStyle> style(DocumentKind kind) const;
    // Saves a style: the update, and the insert when the update changed no
    // row. False when neither changed a row.
    Result<bool> saveStyle(DocumentKind kind, const TemplateStyle &style);

    // A default: nullopt when the row is missing, holds a single space or is
    // not a number.
    Result<std::optional<qint64>> readDefault(DocumentKind kind, DefaultUse use) const;
    // True when the default's row exists (whatever it holds).
    Result<bool> defaultRowExists(DocumentKind kind, DefaultUse use) const;
    // Inquiry default: the update, then the insert when it changed nothing.
    std::variant<DefaultSetOutcome, DefaultSetError> setInquiryDefault(DocumentKind kind, qint64 id);
    // General default: the update; when it changed nothing, the insert of an
    // empty row and the update once more.
    Result<void> setGeneralDefault(DocumentKind kind, qint64 id);

private:
    static QString table(DocumentKind kind);
    Result<int> updateSetting(const QString &key, const QString &data);
    Result<void> insertSetting(const QString &key, const QString &data);
    Result<std::optional<QString>> settingData(const QString &key) const;

    std::shared_ptr<db::Connection> m_connection;
};

} // namespace kv::authoring
