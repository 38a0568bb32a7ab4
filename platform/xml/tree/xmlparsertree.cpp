/*
 * Shows a parsed XML document as a Qt item model, with nodes for elements, their text and their
 * attribute names. CreateTree() builds everything at once, while CreateTreeEx() builds a given
 * number of levels and can leave a placeholder below elements that have more. Expanding such a
 * node leads through fetchMore() to buildChildren(), which replaces the placeholder with the next
 * level. The parser's handlers may refuse nodes as they are added. The model owns its nodes but
 * not the elements they point to, which must outlive them.
 */
#include "xmlparsertree.h"

#include <vector>

namespace xmltree {

// `row` is the position in the parent's `children`. It stays right because nodes are only
// appended, and removal empties a whole child list. Model indexes carry the Node pointer.
struct XmlTreeModel::Node {
    QString text;
    TXMLElement *element = nullptr;
    int image = kImageElement;
    bool placeholder = false;
    Node *parent = nullptr;
    int row = 0;
    std::vector<Node *> children;
};

namespace {

TTreeOptions optionsOf(const TXMLElement *e)
{
    return e->XMLParser() ? e->XMLParser()->TreeOptions()
                          : TTreeOptions(TTreeOption::trAttributes) | TTreeOption::trText;
}

// Without a parser or a handler the answer is yes. The handler receives the element concerned even
// when the node is for its text or an attribute.
bool mayAdd(TXMLElement *concerned)
{
    TXMLParser *p = concerned->XMLParser();
    bool add = true;
    if (p && p->OnAddNode)
        p->OnAddNode(concerned, add);
    return add;
}

// The handler gets the index's internal pointer, which is the model's Node and not the XML
// element.
void afterAdd(TXMLElement *e, const QModelIndex &node)
{
    TXMLParser *p = e->XMLParser();
    if (p && p->OnAfterAdd)
        p->OnAfterAdd(node.internalPointer());
}

// The element's own node: the given parent, else a new top-level node.
QModelIndex ownNode(TXMLElement *e, XmlTreeModel *tree, const QModelIndex &parent, bool *added)
{
    *added = false;
    if (parent.isValid())
        return parent;
    if (!mayAdd(e))
        return {};
    *added = true;
    return tree->addNode({}, e->Name(), e, kImageElement);
}

// Text and attribute nodes of `e` under `node`; each added node goes to `told`.
void addContentNodes(TXMLElement *e, XmlTreeModel *tree, const QModelIndex &node, std::vector<QModelIndex> *told)
{
    const TTreeOptions options = optionsOf(e);
    if (options.testFlag(TTreeOption::trText) && !e->Text().isEmpty() && mayAdd(e)) {
        const QModelIndex n = tree->addNode(node, e->Text(), e, kImageText);
        if (told)
            told->push_back(n);
    }
    if (options.testFlag(TTreeOption::trAttributes)) {
        for (int i = 0; i < e->Attributes().Count(); ++i) {
            // Asked once for each attribute, so a handler may refuse some and admit others.
            if (!mayAdd(e))
                continue;
            const QModelIndex n = tree->addNode(node, e->Attributes().Names(i), e, kImageAttribute);
            if (told)
                told->push_back(n);
        }
    }
}

} // namespace

XmlTreeModel::XmlTreeModel(QObject *parent) : QAbstractItemModel(parent), m_root(new Node) {}

XmlTreeModel::~XmlTreeModel()
{
    destroy(m_root);
}

// Without recursion: a deep document must not exhaust the call stack.
void XmlTreeModel::destroy(Node *node)
{
    std::vector<Node *> pending{node};
    while (!pending.empty()) {
        Node *n = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), n->children.begin(), n->children.end());
        delete n;
    }
}

void XmlTreeModel::clear()
{
    // The reset encloses both the deletion and the new root, so views drop their indexes before
    // the nodes behind them are freed.
    beginResetModel();
    destroy(m_root);
    m_root = new Node;
    endResetModel();
}

XmlTreeModel::Node *XmlTreeModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index, or one from another model, stands for the invisible root.
    return index.isValid() && index.model() == this ? static_cast<Node *>(index.internalPointer()) : m_root;
}

QModelIndex XmlTreeModel::indexOf(Node *node) const
{
    // The root has no index of its own: Qt expects an invalid one as the parent of top-level
    // items.
    return node == m_root ? QModelIndex() : createIndex(node->row, 0, node);
}

QModelIndex XmlTreeModel::addNode(const QModelIndex &parent, const QString &text, TXMLElement *element, int image)
{
    Node *p = nodeOf(parent);
    const int row = int(p->children.size());
    // Must come before the child list changes, with the row the node will have; endInsertRows()
    // follows once the node is complete.
    beginInsertRows(indexOf(p), row, row);
    auto *n = new Node;
    n->text = text;
    n->element = element;
    n->image = image;
    n->parent = p;
    n->row = row;
    p->children.push_back(n);
    endInsertRows();
    return indexOf(n);
}

QModelIndex XmlTreeModel::addPlaceholder(const QModelIndex &parent, TXMLElement *element)
{
    const QModelIndex added = addNode(parent, QString::fromLatin1(kPlaceholder), element, kImageElement);
    // canFetchMore() goes by this flag and not by the text, so an element that happens to be named
    // like the placeholder is not mistaken for one.
    nodeOf(added)->placeholder = true;
    return added;
}

QModelIndex XmlTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[size_t(row)]);
}

QModelIndex XmlTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int XmlTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int XmlTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant XmlTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return n->text;
    case kXmlNodeDataRole:
        return QVariant::fromValue<void *>(n->element);
    case kXmlNodeImageRole:
        return n->image;
    default:
        return {};
    }
}

bool XmlTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Node *n = nodeOf(parent);
    // A lone placeholder marks a level not built yet. It also counts as a row, which lets a view
    // offer to expand the node.
    return parent.isValid() && n->children.size() == 1 && n->children.front()->placeholder;
}

void XmlTreeModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Runs later from the event loop, so rows are not replaced while the view is still in its
    // call. The persistent index follows the node until then and becomes invalid if the node goes.
    QMetaObject::invokeMethod(this, [this, node = QPersistentModelIndex(parent)] { buildChildren(node); }, Qt::QueuedConnection);
}

void XmlTreeModel::buildChildren(const QModelIndex &parent)
{
    // Checked again because several requests may have been queued; the first one removes the
    // placeholder and the others end here.
    if (!canFetchMore(parent))
        return;
    Node *n = nodeOf(parent);
    beginRemoveRows(parent, 0, 0);
    destroy(n->children.front());
    n->children.clear();
    endRemoveRows();
    // One level is built, and new children that have children of their own get a placeholder in
    // turn.
    if (n->element && n->element->Count() > 0)
        CreateTreeEx(n->element, this, parent, 1, true);
}

TXMLElement *ElementOfNode(const QModelIndex &node)
{
    return node.isValid() ? static_cast<TXMLElement *>(node.data(kXmlNodeDataRole).value<void *>()) : nullptr;
}

// Asks OnAddNode for the nodes it creates but does not call OnAfterAdd. With a valid `parent` that
// node stands for the element and no new one is made.
QModelIndex CreateTree(TXMLElement *element, XmlTreeModel *tree, const QModelIndex &parent)
{
    bool added = false;
    const QModelIndex top = ownNode(element, tree, parent, &added);
    if (!top.isValid())
        return {};
    // Depth first as a recursion would go, on an explicit stack: a deep document
    // must not exhaust the call stack.
    struct Frame {
        TXMLElement *element;
        QPersistentModelIndex node;
        int next;
    };
    std::vector<Frame> stack;
    addContentNodes(element, tree, top, nullptr);
    stack.push_back({element, top, 0});
    while (!stack.empty()) {
        // This reference dies when push_back() below reallocates the stack, so `f` must not be
        // used after it.
        Frame &f = stack.back();
        if (!optionsOf(f.element).testFlag(TTreeOption::trElements) || f.next >= f.element->Count()) {
            stack.pop_back();
            continue;
        }
        // The counter moves on before the handler is asked, so a refused child is passed over
        // together with its whole subtree.
        TXMLElement *child = f.element->Elements()[size_t(f.next++)];
        if (!mayAdd(child))
            continue;
        const QModelIndex childNode = tree->addNode(f.node, child->Name(), child, kImageElement);
        addContentNodes(child, tree, childNode, nullptr);
        stack.push_back({child, childNode, 0});
    }
    return top;
}

// For a → b → c with level 1 and a placeholder wanted, a gets its content and the node b; b has a
// child, so the call with level 0 puts a placeholder under b. Expanding b then replaces it with c.
void CreateTreeEx(TXMLElement *element, XmlTreeModel *tree, const QModelIndex &parent, int level,
                  bool includePlaceholder)
{
    if (level <= 0) {
        if (includePlaceholder && parent.isValid()) {
            const QModelIndex n = tree->addPlaceholder(parent, element);
            afterAdd(element, n);
        }
        return;
    }
    bool added = false;
    // Kept as a persistent index because handlers run between the insertions below.
    const QPersistentModelIndex node = ownNode(element, tree, parent, &added);
    if (!node.isValid())
        return;
    if (added)
        afterAdd(element, node);
    // The notices for text and attributes wait until all of these nodes are in place.
    std::vector<QModelIndex> told;
    addContentNodes(element, tree, node, &told);
    for (const QModelIndex &n : told)
        afterAdd(element, n);
    if (optionsOf(element).testFlag(TTreeOption::trElements)) {
        for (TXMLElement *child : element->Elements()) {
            if (!mayAdd(child))
                continue;
            const QModelIndex childNode = tree->addNode(node, child->Name(), child, kImageElement);
            afterAdd(child, childNode);
            if (child->Count() > 0)
                CreateTreeEx(child, tree, childNode, level - 1, includePlaceholder);
        }
    }
}

} // namespace xmltree
