#pragma once
// The template and signature editor without its widgets: the document being
// edited (a QTextDocument), the Source page's text, the page changes and
// which text a save stores, the body attributes (background address and page
// colour), the merge keyword tree and the preview with its keywords merged.
// The window (TfrmDesigner) shows these and forwards the user's actions.
#include "styletext.h"
#include "templatestore.h"

#include <core/result.h>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>

namespace kv::authoring {

class PictureFetcher;

enum class DesignerPage { Edit, Source, Preview };

// One group of the merge tree with its keyword nodes (captions "[Keyword]").
struct MergeGroup {
    QString group;
    QList<MergeKeyword> keywords;
};

// The attributes read from a stored document's body tag.
struct BodyAttributes {
    std::optional<QString> background;
    std::optional<QString> bgcolor; // the raw value
};
BodyAttributes readBodyAttributes(const QString &html);

// The document the editor edits: pictures are looked up among those fetched
// on request; nothing is fetched while HTML is loaded.
class DesignerDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;
    void addPicture(const QString &address, const QImage &image);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

class DesignerModel {
public:
    using Clock = std::function<QDateTime()>;
    DesignerModel(Tdm &store, DocumentKind kind, Clock clock = {});

    DocumentKind kind() const { return m_kind; }
    bool signatureMode() const { return m_kind == DocumentKind::Signature; }
    void setOperatorId(qint64 id) { m_operatorId = id; }

    // Loads the row (nullopt: no row selected in the manager). Errors carry
    // the statement's text.
    Result<void> load(std::optional<qint64> id);
    QString caption() const { return m_caption; }
    std::optional<qint64> documentId() const { return m_id; }

    // The keyword groups in ascending order with their keywords (template mode).
    Result<QList<MergeGroup>> loadMergeTree();
    const QList<MergeGroup> &mergeTree() const { return m_tree; }
    // The inquiry numbers for the merge source.
    Result<QStringList> inquiryNumbers() const { return m_store.inquiryNumbers(); }

    DesignerDocument &document() { return m_document; }
    QString sourceText() const { return m_source; }
    void setSourceText(const QString &text);
    DesignerPage page() const { return m_page; }
    DesignerPage previewOrigin() const { return m_previewOrigin; }
    // Changes page with what each change does to the texts.
    void setPage(DesignerPage page);

    // The editor's content as a complete document (template) or as the body
    // fragment (signature), with the body attributes.
    QString writeHtml() const;
    // The complete document whatever the mode (for the preview).
    QString writeDocument() const;
    // Loads HTML into the editor after reading its body attributes.
    void loadHtml(const QString &html);

    // Fetches the background picture of the address set (on the user's
    // request); only an http address is fetched.
    Result<void> loadBackgroundPicture(PictureFetcher &fetcher);
    const QImage &backgroundPicture() const { return m_backgroundPicture; }
    QString backgroundAddress() const { return m_background; }
    void setBackgroundAddress(const QString &address) { m_background = address; }
    // nullopt: the system window colour (no bgcolor written).
    std::optional<ColorValue> pageColor() const { return m_pageColor; }
    void setPageColor(std::optional<ColorValue> color) { m_pageColor = color; }

    bool modified() const;
    // The text a save stores now, by the mode and the pages.
    QString textToSave();
    // Saves into the row; false when no row is selected (nothing saved).
    Result<bool> save();

    // The preview text: the document, in template mode with the keywords
    // replaced by the inquiry's values. Fails when a keyword names a column
    // the merge row lacks.
    Result<QString> buildPreview(const QString &inquiryNumber) const;

    // Fetches a picture (on the user's request) and inserts it at `cursor`.
    Result<void> insertPicture(PictureFetcher &fetcher, const QString &typedAddress, QTextCursor &cursor);
    // Fetches the pictures the document names (on the user's request);
    // returns the addresses that failed.
    QStringList fetchDocumentPictures(PictureFetcher &fetcher);

    // Today and now in the inserted and merged forms.
    QString dateText() const;
    QString dateTimeText() const;

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    QString bodyAttributeText() const;
    void applyBodyAttributes(const QString &html);

    Tdm &m_store;
    DocumentKind m_kind;
    Clock m_clock;
    qint64 m_operatorId = 0;
    std::optional<qint64> m_id;
    QString m_caption;
    QList<MergeGroup> m_tree;
    DesignerDocument m_document;
    QString m_source;
    bool m_sourceModified = false;
    DesignerPage m_page = DesignerPage::Edit;
    DesignerPage m_previewOrigin = DesignerPage::Edit;
    QString m_background;
    QImage m_backgroundPicture;
    std::optional<ColorValue> m_pageColor = 0xFFFFFF; // white
};

} // namespace kv::authoring
