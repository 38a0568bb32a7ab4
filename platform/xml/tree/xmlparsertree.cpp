#include "xmlparsertree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <vector>

namespace xmltree {

namespace {

const char *const kHandlerProperty = "kvXmlTreeExpansionHandler";

TTreeOptions optionsOf(const TXMLElement *e)
{
    return e->XMLParser() ? e->XMLParser()->TreeOptions()
                          : TTreeOptions(TTreeOption::trAttributes) | TTreeOption::trText;
}

bool mayAdd(TXMLElement *concerned)
{
    TXMLParser *p = concerned->XMLParser();
    bool add = true;
    if (p && p->OnAddNode)
        p->OnAddNode(concerned, add);
    return add;
}

void afterAdd(TXMLElement *e, QTreeWidgetItem *node)
{
    TXMLParser *p = e->XMLParser();
    if (p && p->OnAfterAdd)
        p->OnAfterAdd(node);
}

QTreeWidgetItem *newNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, TXMLElement *data, int image)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, text);
    node->setData(0, kXmlNodeDataRole, QVariant::fromValue<void *>(data));
    node->setData(0, kXmlNodeImageRole, image);
    return node;
}

// The element's own node: the given parent, else a new top-level node.
QTreeWidgetItem *ownNode(TXMLElement *e, QTreeWidget *tree, QTreeWidgetItem *parent, bool *added)
{
    *added = false;
    if (parent)
        return parent;
    if (!mayAdd(e))
        return nullptr;
    *added = true;
    return newNode(tree, nullptr, e->Name(), e, kImageElement);
}

// Text and attribute nodes of `e` under `node`; each added node goes to `told`.
void addContentNodes(TXMLElement *e, QTreeWidgetItem *node, std::vector<QTreeWidgetItem *> *told)
{
    const TTreeOptions options = optionsOf(e);
    if (options.testFlag(TTreeOption::trText) && !e->Text().isEmpty() && mayAdd(e)) {
        auto *n = newNode(nullptr, node, e->Text(), e, kImageText);
        if (told)
            told->push_back(n);
    }
    if (options.testFlag(TTreeOption::trAttributes)) {
        for (int i = 0; i < e->Attributes().Count(); ++i) {
            if (!mayAdd(e))
                continue;
            auto *n = newNode(nullptr, node, e->Attributes().Names(i), e, kImageAttribute);
            if (told)
                told->push_back(n);
        }
    }
}

void onExpanded(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (node->childCount() == 0 || node->child(0)->text(0) != QLatin1String(kPlaceholder))
        return;
    const auto children = node->takeChildren();
    qDeleteAll(children);
    TXMLElement *e = ElementOfNode(node);
    if (e && e->Count() > 0)
        CreateTreeEx(e, tree, node, 1, true);
}

} // namespace

TXMLElement *ElementOfNode(const QTreeWidgetItem *node)
{
    return node ? static_cast<TXMLElement *>(node->data(0, kXmlNodeDataRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *CreateTree(TXMLElement *element, QTreeWidget *treeView, QTreeWidgetItem *parent)
{
    bool added = false;
    QTreeWidgetItem *top = ownNode(element, treeView, parent, &added);
    if (!top)
        return nullptr;
    // Depth first as a recursion would go, on an explicit stack: a deep document
    // must not exhaust the call stack.
    struct Frame {
        TXMLElement *element;
        QTreeWidgetItem *node;
        int next;
    };
    std::vector<Frame> stack;
    addContentNodes(element, top, nullptr);
    stack.push_back({element, top, 0});
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (!optionsOf(f.element).testFlag(TTreeOption::trElements) || f.next >= f.element->Count()) {
            stack.pop_back();
            continue;
        }
        TXMLElement *child = f.element->Elements()[size_t(f.next++)];
        if (!mayAdd(child))
            continue;
        QTreeWidgetItem *childNode = newNode(nullptr, f.node, child->Name(), child, kImageElement);
        addContentNodes(child, childNode, nullptr);
        stack.push_back({child, childNode, 0});
    }
    return top;
}

void CreateTreeEx(TXMLElement *element, QTreeWidget *treeView, QTreeWidgetItem *parent, int level,
                  bool includePlaceholder)
{
    treeView->setCursor(Qt::WaitCursor);
    if (includePlaceholder && !treeView->property(kHandlerProperty).toBool()) {
        treeView->setProperty(kHandlerProperty, true);
        QObject::connect(treeView, &QTreeWidget::itemExpanded, treeView,
                         [treeView](QTreeWidgetItem *node) { onExpanded(treeView, node); });
    }
    if (level <= 0) {
        if (includePlaceholder && parent) {
            auto *n = newNode(nullptr, parent, QString::fromLatin1(kPlaceholder), element, kImageElement);
            afterAdd(element, n);
        }
        treeView->unsetCursor();
        return;
    }
    bool added = false;
    QTreeWidgetItem *node = ownNode(element, treeView, parent, &added);
    if (!node) {
        treeView->unsetCursor();
        return;
    }
    if (added)
        afterAdd(element, node);
    std::vector<QTreeWidgetItem *> told;
    addContentNodes(element, node, &told);
    for (QTreeWidgetItem *n : told)
        afterAdd(element, n);
    if (optionsOf(element).testFlag(TTreeOption::trElements)) {
        for (TXMLElement *child : element->Elements()) {
            if (!mayAdd(child))
                continue;
            QTreeWidgetItem *childNode = newNode(nullptr, node, child->Name(), child, kImageElement);
            afterAdd(child, childNode);
            if (child->Count() > 0)
                CreateTreeEx(child, treeView, childNode, level - 1, includePlaceholder);
        }
    }
    treeView->unsetCursor();
}

} // namespace xmltree
