#pragma once
// The texts of the published knowledge base: tip pages, the two paged
// indexes and the two search pages with their word indexes as script data.
// Pure functions over the listed tips, so that the page rules are tested
// without files.
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kv::tippublisher {

// A tagged tip found in HOTTIPS, with what its pages need.
struct ListedTip {
    QString tipId;
    QString description;
    QString memo;      // TIPMEMO as stored (RTF)
    QString keywords;  // its HTKEYS keywords joined by single spaces
    int position = 0;  // its place in the sorted tag list
};

// One attachment link of a tip page.
struct AttachmentLink {
    QString fileName;
    QString link;
};

// The HTML export of a tip's rich text in its three parts.
struct ExportedTip {
    QString title; // the document's title (the tip id, as text)
    QString head;  // what belongs in the page's head: the text's style sheet
    QString start; // up to the opening of the text
    QString text;
    QString end;
};
ExportedTip exportTipText(const QString &tipId, const QString &memo);
// The plain text of a tip for the text index (CR as a blank).
QString tipPlainText(const QString &memo);

// The whole BODY of a tip page.
QString tipPageBody(const QString &tipId, const QString &description, const ExportedTip &exported,
                    const QList<AttachmentLink> &attachments);
// The link of an attachment: a web address (http, https, ftp, ftps, news,
// mailto before its first ":") as it is, otherwise `prefix` + its file name.
QString attachmentLink(const QString &path, const QString &prefix);

QString indexHeader();
QString indexRow(const QString &format, const QString &tipId, const QString &description);
// The navigation of index page p of P ("0indexA" or "0indexB" as prefix).
QString indexNavigation(const QString &prefix, int page, int pageCount, int tipCount, int tipsPerPage);

// One index page's file name and body.
struct IndexPage {
    QString fileName;
    QString body;
};
// Every page of one index over tips in their order. An empty list gives one
// empty first page, so the links to it resolve.
QList<IndexPage> indexPages(const QString &prefix, const QList<ListedTip> &tips, int tipsPerPage, const QString &format);
// The tips in description order (ids cut to 10, descriptions to 45 characters).
QList<ListedTip> byDescription(const QList<ListedTip> &tips);

// The exclusion text: punctuation, then "," and each excluded word in upper case.
QString exclusionText(const QStringList &excludedLines);

// A word index: word (upper case) -> ascending positions.
class WordIndex {
public:
    explicit WordIndex(QString exclusion) : m_exclusion(std::move(exclusion)) {}
    void addText(const QString &text, int position);
    const QMap<QString, QList<int>> &entries() const { return m_entries; }

private:
    QString m_exclusion;
    QMap<QString, QList<int>> m_entries;
    QHash<QString, bool> m_excluded; // memo of the substring test
};

// The script data: a0 (every tagged tip id), the word arrays of at most 101
// entries, and aList.
QString scriptData(const QStringList &taggedTipIds, const WordIndex &index);
// The hidden result table of the search pages.
QString resultTable(const QList<ListedTip> &tips);

} // namespace kv::tippublisher
