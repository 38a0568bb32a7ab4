#pragma once

#include "xmltreeroles.h"

#include <xml/xmlparser.h>

#include <QAbstractItemModel>

// Shows an XML element and its content as nodes of a tree model, as the document
// component's tree options allow (trText: one node for the element's text,
// trAttributes: one node per attribute, trElements: one node per child with the
// child's content below it). The parser's OnAddNode may veto a node before it is
// added (for text and attribute nodes it receives the element they belong to; a
// vetoed child is skipped with its whole content); OnAfterAdd is told of every node
// that CreateTreeEx adds (its argument is the node's QModelIndex::internalPointer()).
//
// Each node carries its kind (kXmlNodeImageRole) and its element
// (kXmlNodeDataRole). The pointers are valid until the document is parsed again or
// the element destroyed; clear the model first.
namespace xmltree {

inline const char *const kPlaceholder = "(placeholder)";

// The nodes of the XML tree: QtCore only, shown through any tree view. A node
// whose children are still to be made holds one "(placeholder)" child; the view's
// expansion asks fetchMore(), which builds the next level in its place once the
// view has finished its layout (a view cannot take rows changing under it while
// it lays out); buildChildren() does the same at once.
class XmlTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit XmlTreeModel(QObject *parent = nullptr);
    ~XmlTreeModel() override;

    // Appends a node below `parent` (top level: an invalid index).
    QModelIndex addNode(const QModelIndex &parent, const QString &text, TXMLElement *element, int image);
    // Appends the "(placeholder)" child that stands for `element`'s children
    // until the node is expanded.
    QModelIndex addPlaceholder(const QModelIndex &parent, TXMLElement *element);
    void clear();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Replaces a placeholder child by the next level of the node's element.
    void buildChildren(const QModelIndex &parent);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    static void destroy(Node *node);

    Node *m_root;
};

// The whole element below `parent` (or below a new top-level node named after the
// element when `parent` is invalid). Returns the element's node, or an invalid
// index when it was vetoed.
QModelIndex CreateTree(TXMLElement *element, XmlTreeModel *tree, const QModelIndex &parent);

// The same, only `level` levels deep, so that large documents show quickly. With
// `includePlaceholder` a node whose children were not built gets one child
// "(placeholder)", which the model replaces by the next level when the node is
// expanded.
void CreateTreeEx(TXMLElement *element, XmlTreeModel *tree, const QModelIndex &parent, int level,
                  bool includePlaceholder);

// The element a node shows (for text and attribute nodes: their element).
TXMLElement *ElementOfNode(const QModelIndex &node);

} // namespace xmltree
