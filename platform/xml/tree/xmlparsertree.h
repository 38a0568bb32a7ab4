#pragma once

#include <xml/xmlparser.h>

class QTreeWidget;
class QTreeWidgetItem;

// Shows an XML element and its content as nodes of a tree view, as the document
// component's tree options allow (trText: one node for the element's text,
// trAttributes: one node per attribute, trElements: one node per child with the
// child's content below it). The parser's OnAddNode may veto a node before it is
// added (for text and attribute nodes it receives the element they belong to; a
// vetoed child is skipped with its whole content); OnAfterAdd is told of every node
// that CreateTreeEx adds (its argument is the QTreeWidgetItem*).
//
// Each node carries the kind (kXmlNodeImageRole: 0 element, 1 attribute, 2 text,
// the image index the window shows) and its data (kXmlNodeDataRole: the element,
// or for attribute nodes the element whose attribute list it shows). The pointers
// are valid until the document is parsed again or the element destroyed; clear the
// view first.
namespace xmltree {

constexpr int kXmlNodeDataRole = 0x0100 + 1; // Qt::UserRole + 1
constexpr int kXmlNodeImageRole = 0x0100 + 2;
constexpr int kImageElement = 0;
constexpr int kImageAttribute = 1;
constexpr int kImageText = 2;
inline const char *const kPlaceholder = "(placeholder)";

// The whole element below `parent` (or below a new top-level node named after the
// element). Returns the element's node, or nullptr when it was vetoed.
QTreeWidgetItem *CreateTree(TXMLElement *element, QTreeWidget *treeView, QTreeWidgetItem *parent);

// The same, only `level` levels deep, so that large documents show quickly. With
// `includePlaceholder` a node whose children were not built gets one child
// "(placeholder)", and the view (once) gets an expansion handler that builds the
// next level when such a node is expanded. The view shows the busy cursor meanwhile.
void CreateTreeEx(TXMLElement *element, QTreeWidget *treeView, QTreeWidgetItem *parent, int level,
                  bool includePlaceholder);

// The element a node shows (for text and attribute nodes: their element).
TXMLElement *ElementOfNode(const QTreeWidgetItem *node);

} // namespace xmltree
