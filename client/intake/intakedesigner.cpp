/*
 * Holds the designed intake form as a tree of nodes, each pairing a form row with its question or
 * header record, and serves it to Qt views as a one-column item model. LoadForm builds the tree
 * from the stored rows; edits, moves and drops change only the nodes and their records in memory,
 * set the dirty flag and emit changed. Save then writes the whole tree back, deleting the stored
 * rows it no longer holds. Drags from the layout, the question bank and the palette share one MIME
 * format whose first value names the source, and the drop code branches on that value.
 */
#include "intakedesigner.h"

#include "intakeroles.h"

#include "intakehtml.h"

#include <framework/framework.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>
#include <functional>
#include <set>

namespace kv::intake {

using data::As;
using data::Supports;

// The list is built on the first call and lives as long as the program, so callers may keep
// references to its entries.
const std::vector<PaletteEntry> &paletteEntries()
{
    static const std::vector<PaletteEntry> entries = {{PaletteKind::Header, QStringLiteral("< Header >")},
                                                      {PaletteKind::BlankLine, QStringLiteral("< Blank Line >")},
                                                      {PaletteKind::Line, QStringLiteral("< Line >")}};
    return entries;
}

QString paletteTitle()
{
    return QStringLiteral("Formatting Components");
}

QString intakeMimeType()
{
    return QStringLiteral("application/x-kelvaro-intake-items");
}

namespace {
// Writes the source as an int and then the item list; readMime must read the two in that same
// order. What an item means depends on the source: a node's address for the layout, a question id
// for the bank, a palette kind for the palette. The returned object has no parent, so whoever
// receives it owns it.
QMimeData *makeMime(DragSource source, const QList<qulonglong> &items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << int(source) << items;
    auto *mime = new QMimeData;
    mime->setData(intakeMimeType(), bytes);
    return mime;
}

// Returns false when the data is absent, in another format, cut short or from an unknown source.
// On false, items may already hold partial values, so callers must test the result before using
// either output.
bool readMime(const QMimeData *mime, DragSource *source, QList<qulonglong> *items)
{
    if (!mime || !mime->hasFormat(intakeMimeType()))
        return false;
    QByteArray bytes = mime->data(intakeMimeType());
    QDataStream in(&bytes, QIODevice::ReadOnly);
    int s = -1;
    in >> s >> *items;
    // The range is tested before the cast, so a number outside the three sources never becomes a
    // DragSource.
    if (in.status() != QDataStream::Ok || s < 0 || s > 2)
        return false;
    *source = DragSource(s);
    return true;
}
} // namespace

// A loaded blank line or line may carry a format record too, so holding a record is not enough:
// its FORMATTYPE decides.
bool IntakeFormDesignerModel::Node::isHeader() const
{
    return header != nullptr && header->FORMATTYPE().AsInteger() == kHeaderFormatType;
}

int IntakeFormDesignerModel::Node::format() const
{
    return row ? row->INTAKEFORMFORMAT_ID().AsInteger() : 0;
}

IntakeFormDesignerModel::IntakeFormDesignerModel(IntakeServices services, QObject *parent)
    : QAbstractItemModel(parent), m_services(std::move(services))
{
}

IntakeFormDesignerModel::~IntakeFormDesignerModel() = default;

// Passing null empties the tree and the title. The header signal follows the load because the
// single column's title is the form's name.
void IntakeFormDesignerModel::SetIntakeForm(const std::shared_ptr<data::IINTAKEFORMS> &form)
{
    m_form = form;
    LoadForm();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

QString IntakeFormDesignerModel::formName() const
{
    return m_form ? m_form->FORMNAME().AsString() : QString();
}

// Replaces the whole tree and drops unsaved edits. Pointers to nodes from before the call are
// invalid afterwards, as clearing the roots destroys them all.
void IntakeFormDesignerModel::LoadForm()
{
    IntakeHourglass hourglass(m_services);
    beginResetModel();
    m_roots.clear();
    if (m_form) {
        std::vector<Node *> added;
        // The order matters: Save numbers a parent before its children, so reading by
        // QUESTIONORDER puts the parent in the tree before a child looks for it.
        for (const auto &r : data::SelectObjects(QStringLiteral("IntakeFormQuestions"),
                                                 QStringLiteral("INTAKEFORM_ID = %1").arg(m_form->INTAKEFORM_ID().AsInteger()),
                                                 QStringLiteral("QUESTIONORDER"), 0)) {
            auto node = std::make_unique<Node>();
            node->row = As<data::IINTAKEFORMQUESTIONS>(r);
            Node *parentNode = nullptr;
            // PARENTQUESTION holds the key of the parent's form row, not the id of its question.
            // With a value of 12, the row whose INTAKEFORMQUESTIONS_ID is 12 becomes the parent;
            // with 0, or a key not found among the rows read so far, the node goes to the top
            // level.
            const int parentKey = node->row->PARENTQUESTION().AsInteger();
            if (parentKey > 0)
                for (Node *n : nodes())
                    if (n->row && n->row->INTAKEFORMQUESTIONS_ID().AsInteger() == parentKey) {
                        parentNode = n;
                        break;
                    }
            const int questionId = node->row->INTAKEQUESTION_ID().AsInteger();
            if (questionId > 0)
                node->question = Supports<data::IINTAKEQUESTIONS>(data::LoadObject(QStringLiteral("IntakeQuestions"), questionId));
            else if (node->format() > 0)
                node->header = Supports<data::IINTAKEFORMFORMAT>(data::LoadObject(QStringLiteral("IntakeFormFormat"), node->format()));
            // The parent link and the list that owns the node must agree, since siblings() and
            // rowIn() find a node's place through its parent pointer.
            node->parent = parentNode;
            siblings(parentNode).push_back(std::move(node));
        }
    }
    endResetModel();
    m_dirty = false;
    Q_EMIT changed();
}

// Lists the tree depth first, each node before its children, which is the order seen in a fully
// expanded view. Save takes QUESTIONORDER from it, and canDropMimeData uses it to recognise
// dragged nodes. The pointers are borrowed; the tree keeps ownership.
std::vector<IntakeFormDesignerModel::Node *> IntakeFormDesignerModel::nodes() const
{
    std::vector<Node *> out;
    std::function<void(const std::vector<std::unique_ptr<Node>> &)> walk = [&](const std::vector<std::unique_ptr<Node>> &list) {
        for (const auto &n : list) {
            out.push_back(n.get());
            walk(n->children);
        }
    };
    walk(m_roots);
    return out;
}

// A question marked REQUIRED gets a trailing asterisk for display only; the question's own text is
// unchanged. Lines and blank lines give an empty string.
QString IntakeFormDesignerModel::text(const Node &node) const
{
    if (node.isHeader())
        return node.header->CAPTION().AsString();
    if (node.question)
        return node.question->QUESTION().AsString() +
               (node.row && node.row->REQUIRED().AsBoolean() ? QStringLiteral("   *") : QString());
    return {};
}

std::vector<std::unique_ptr<IntakeFormDesignerModel::Node>> &IntakeFormDesignerModel::siblings(Node *parentNode)
{
    return parentNode ? parentNode->children : m_roots;
}

const std::vector<std::unique_ptr<IntakeFormDesignerModel::Node>> &IntakeFormDesignerModel::siblings(const Node *parentNode) const
{
    return parentNode ? parentNode->children : m_roots;
}

// Searches the sibling list on each call, as nodes do not store their position. Gives -1 when the
// parent's list does not hold the node.
int IntakeFormDesignerModel::rowIn(const Node *node) const
{
    const auto &list = siblings(node->parent);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node)
            return int(i);
    return -1;
}

IntakeFormDesignerModel::Node *IntakeFormDesignerModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

// The index carries the node's address as its internal pointer, which nodeOf turns back into the
// node. The row is looked up now, so an index made before a move must not be reused after it.
QModelIndex IntakeFormDesignerModel::indexOf(const Node *node) const
{
    if (!node)
        return {};
    return createIndex(rowIn(node), 0, const_cast<Node *>(node));
}

// Tells which commands apply to a node and the values their controls show. A null node leaves the
// defaults of Enabling. MoveRight also relies on this result, so changing the moveRight rule here
// changes what that command accepts.
IntakeFormDesignerModel::Enabling IntakeFormDesignerModel::enabling(const Node *node) const
{
    Enabling e;
    if (!node)
        return e;
    const int row = rowIn(node);
    const auto &list = siblings(node->parent);
    e.moveUp = row > 0;
    e.moveDown = row >= 0 && row + 1 < int(list.size());
    e.remove = e.clear = true;
    if (node->isQuestion()) {
        e.size = e.color = e.bold = e.italic = e.keyQuestion = true;
        e.fontSize = node->row->FONTSIZE().AsInteger();
        e.color24 = rgbOfWindowsColor(node->row->FONTCOLOR().Value());
        e.boldChecked = node->row->FONTSTYLEBOLD().AsBoolean();
        e.italicChecked = node->row->FONTSTYLEITALIC().AsBoolean();
        e.keyChecked = node->row->REQUIRED().AsBoolean();
        e.moveLeft = node->parent != nullptr;
        // Indenting needs a top-level question without children and a question directly above it
        // to become the parent. Refusing nodes with children keeps this command from making a
        // third level. For the first row, row > 0 fails before list[row - 1] is read.
        e.moveRight = node->parent == nullptr && node->children.empty() && row > 0 && list[row - 1]->isQuestion();
    } else if (node->isHeader()) {
        e.bold = e.italic = e.size = e.color = true;
        e.editHeader = true;
        e.fontSize = node->row->FONTSIZE().AsInteger();
        e.color24 = rgbOfWindowsColor(node->row->FONTCOLOR().Value());
        e.boldChecked = node->row->FONTSTYLEBOLD().AsBoolean();
        e.italicChecked = node->row->FONTSTYLEITALIC().AsBoolean();
    } else if (node->format() == kBlankLineFormat) {
        e.fontSize = node->row->FONTSIZE().AsInteger();
    }
    return e;
}

// The flag is set before the signal, so a listener that asks for the dirty state already sees the
// change.
void IntakeFormDesignerModel::touch()
{
    m_dirty = true;
    Q_EMIT changed();
}

// Derives PARENTQUESTION from the node's place in the tree. Under a question whose row key is 12
// it becomes 12; at the top level it becomes 0. A parent not yet saved may have no positive key,
// so the value is held at 0 or above, and Save applies the rule again once the parent has been
// stored.
void IntakeFormDesignerModel::applyParentRule(Node *node)
{
    if (!node->row)
        return;
    if (node->isQuestion() && node->parent && node->parent->isQuestion() && node->parent->row)
        node->row->PARENTQUESTION().SetAsInteger(std::max(0, node->parent->row->INTAKEFORMQUESTIONS_ID().AsInteger()));
    else
        node->row->PARENTQUESTION().SetAsInteger(0);
}

// Detaches a node with its children and hands ownership to the caller; dropping the result
// destroys the whole branch. The node must be in the tree, because its row is used unchecked.
// Callers wrap this in a model reset, as no row signals are sent here.
std::unique_ptr<IntakeFormDesignerModel::Node> IntakeFormDesignerModel::takeNode(Node *node)
{
    auto &list = siblings(node->parent);
    const int row = rowIn(node);
    std::unique_ptr<Node> taken = std::move(list[row]);
    list.erase(list.begin() + row);
    taken->parent = nullptr;
    return taken;
}

// Places the node beside the target at the target's own level, never as its child. Without a
// target it goes to the end of the top level and above is ignored. Like takeNode, it must run
// inside a model reset.
IntakeFormDesignerModel::Node *IntakeFormDesignerModel::insertNode(std::unique_ptr<Node> node, Node *target, bool above)
{
    Node *parentNode = target ? target->parent : nullptr;
    auto &list = siblings(parentNode);
    // Computed from the list as it is now, so a moved node has to be taken out first. For a target
    // at row 2, above gives position 2 and below gives 3.
    int at = target ? rowIn(target) + (above ? 0 : 1) : int(list.size());
    node->parent = parentNode;
    Node *raw = node.get();
    list.insert(list.begin() + at, std::move(node));
    applyParentRule(raw);
    return raw;
}

// Makes the question the last child of the sibling directly above it. This is the one edit that
// gives a childless question its first child, since insertNode only works beside an existing node.
void IntakeFormDesignerModel::MoveRight(Node *node)
{
    intakeAssert(node && node->isQuestion(), QStringLiteral("Interface %1 is not supported").arg(QStringLiteral("IIntakeQuestions")));
    if (!enabling(node).moveRight)
        return;
    beginResetModel();
    // Must be fetched before the node is taken out, while its row still points just past the new
    // parent.
    Node *previous = siblings(node->parent)[rowIn(node) - 1].get();
    auto taken = takeNode(node);
    taken->parent = previous;
    previous->children.push_back(std::move(taken));
    applyParentRule(node);
    endResetModel();
    // The reset invalidated every index the views held, so the node's new index is sent for them
    // to find it again.
    Q_EMIT nodePlaced(indexOf(node));
    touch();
}

// Moves a child out to its parent's level, directly below the parent. Its own children come along.
void IntakeFormDesignerModel::MoveLeft(Node *node)
{
    if (!node || !node->parent)
        return;
    beginResetModel();
    // Remembered first because takeNode clears the node's parent pointer.
    Node *parentNode = node->parent;
    auto taken = takeNode(node);
    insertNode(std::move(taken), parentNode, false);
    endResetModel();
    Q_EMIT nodePlaced(indexOf(node));
    touch();
}

void IntakeFormDesignerModel::MoveUp(Node *node)
{
    if (!node || rowIn(node) < 1)
        return;
    beginResetModel();
    auto &list = siblings(node->parent);
    const int row = rowIn(node);
    // Only the owning pointers change places; the nodes stay at their addresses and take their
    // children with them. Moving up from row 2 swaps entries 1 and 2 and never leaves the parent.
    std::swap(list[row - 1], list[row]);
    endResetModel();
    Q_EMIT nodePlaced(indexOf(node));
    touch();
}

void IntakeFormDesignerModel::MoveDown(Node *node)
{
    if (!node)
        return;
    auto &list = siblings(node->parent);
    const int row = rowIn(node);
    if (row < 0 || row + 1 >= int(list.size()))
        return;
    beginResetModel();
    std::swap(list[row], list[row + 1]);
    endResetModel();
    Q_EMIT nodePlaced(indexOf(node));
    touch();
}

// Changes the row in memory only; Save stores it. The tree's shape stays the same, so dataChanged
// is enough and the views keep their selection and expanded nodes.
void IntakeFormDesignerModel::ToggleBold(Node *node)
{
    if (!node || !node->row)
        return;
    node->row->FONTSTYLEBOLD().SetAsBoolean(!node->row->FONTSTYLEBOLD().AsBoolean());
    Q_EMIT dataChanged(indexOf(node), indexOf(node));
    touch();
}

void IntakeFormDesignerModel::ToggleItalic(Node *node)
{
    if (!node || !node->row)
        return;
    node->row->FONTSTYLEITALIC().SetAsBoolean(!node->row->FONTSTYLEITALIC().AsBoolean());
    Q_EMIT dataChanged(indexOf(node), indexOf(node));
    touch();
}

void IntakeFormDesignerModel::ToggleKeyQuestion(Node *node)
{
    intakeAssert(node && node->row, QStringLiteral("DesignerNode.FormQuestion does not support IIntakeFormQuestions"));
    node->row->REQUIRED().SetAsBoolean(!node->row->REQUIRED().AsBoolean());
    Q_EMIT dataChanged(indexOf(node), indexOf(node));
    touch();
}

void IntakeFormDesignerModel::SetFontColor(Node *node, unsigned rgb)
{
    if (!node || !node->row)
        return;
    // Stored as a Windows colour: 0x00BBGGRR.
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The red and blue bytes trade places. For rgb 0xFF8000, r is 255, g is 128 and b is 0, giving
    // 0x0080FF, stored as 33023.
    node->row->FONTCOLOR().SetAsInteger(int(r | (g << 8) | (b << 16)));
    Q_EMIT dataChanged(indexOf(node), indexOf(node));
    touch();
}

void IntakeFormDesignerModel::SetFontSize(Node *node, int points)
{
    intakeAssert(node && node->row, QStringLiteral("Interface %1 is not supported").arg(QStringLiteral("IIntakeFormQuestions")));
    node->row->FONTSIZE().SetAsInteger(points);
    Q_EMIT dataChanged(indexOf(node), indexOf(node));
    touch();
}

// The caption belongs to the header's format record, not to the form row; Save writes both. A
// cancelled or empty answer changes nothing and returns false, and a longer text is cut to its
// first 50 characters.
bool IntakeFormDesignerModel::EditHeader(Node *node)
{
    if (!node || !node->isHeader())
        return false;
    const auto text = m_services.prompter->askText(QStringLiteral("Edit Header"), QStringLiteral("Enter the text to display in the header"),
                                                   node->header->CAPTION().AsString());
    if (!text || text->isEmpty())
        return false;
    node->header->CAPTION().SetAsString(text->left(50));
    Q_EMIT dataChanged(indexOf(node), indexOf(node));
    touch();
    return true;
}

// Returns the node to select next. If the user declines, that is the same node and removed stays
// false, so the caller needs the flag to tell the cases apart.
IntakeFormDesignerModel::Node *IntakeFormDesignerModel::Remove(Node *node, bool *removed)
{
    if (removed)
        *removed = false;
    if (!node)
        return nullptr;
    if (!m_services.prompter->confirm(intakeCaption(), QStringLiteral("Remove this item from the Intake Form Designer?")))
        return node;
    const auto &list = siblings(node->parent);
    const int row = rowIn(node);
    // Prefers the sibling above, then the one below, then null. It is chosen while the node is
    // still in the list, and stays valid because each sibling is a separate allocation that the
    // removal does not touch.
    Node *next = row > 0 ? list[row - 1].get() : (row + 1 < int(list.size()) ? list[row + 1].get() : nullptr);
    beginResetModel();
    // The returned owner is discarded, so the node and its children are destroyed here and must
    // not be used below. Their stored rows remain until Save finds them missing from the tree.
    takeNode(node);
    endResetModel();
    if (removed)
        *removed = true;
    touch();
    return next;
}

// Empties the tree only; the stored rows are deleted at the next Save.
bool IntakeFormDesignerModel::ClearForm()
{
    if (!m_services.prompter->confirm(intakeCaption(), QStringLiteral("Remove all items from this Intake Form?")))
        return false;
    beginResetModel();
    m_roots.clear();
    endResetModel();
    touch();
    return true;
}

// Every field that the designer reads gets a starting value, with both ids at 0, so the row counts
// as neither question nor formatting until the caller sets one of them.
std::shared_ptr<data::IINTAKEFORMQUESTIONS> IntakeFormDesignerModel::newRow(int fontSize) const
{
    auto row = As<data::IINTAKEFORMQUESTIONS>(data::NewObject(QStringLiteral("IntakeFormQuestions")));
    row->FONTSIZE().SetAsInteger(fontSize);
    row->FONTCOLOR().SetAsInteger(0);
    row->FONTSTYLEBOLD().SetAsBoolean(false);
    row->FONTSTYLEITALIC().SetAsBoolean(false);
    row->FONTSTYLEUNDERLINE().SetAsBoolean(false);
    row->REQUIRED().SetAsBoolean(false);
    row->INTAKEQUESTION_ID().SetAsInteger(0);
    row->INTAKEFORMFORMAT_ID().SetAsInteger(0);
    row->PARENTQUESTION().SetAsInteger(0);
    return row;
}

// Returns null and leaves the tree alone when the question cannot be loaded. The same question may
// be added more than once, as nothing here looks for an earlier placement.
IntakeFormDesignerModel::Node *IntakeFormDesignerModel::AddQuestion(int questionId, Node *target, bool above)
{
    auto question = Supports<data::IINTAKEQUESTIONS>(data::LoadObject(QStringLiteral("IntakeQuestions"), questionId));
    if (!question)
        return nullptr;
    auto node = std::make_unique<Node>();
    node->row = newRow(9);
    node->row->INTAKEQUESTION_ID().SetAsInteger(questionId);
    node->question = question;
    beginResetModel();
    Node *added = insertNode(std::move(node), target, above);
    endResetModel();
    Q_EMIT nodePlaced(indexOf(added));
    touch();
    return added;
}

// Returns null for a target below the top level, before any prompt, and when the header prompt is
// cancelled. The node is finished before the model reset begins, so a cancelled prompt leaves the
// tree and the dirty flag as they were.
IntakeFormDesignerModel::Node *IntakeFormDesignerModel::AddFormatting(PaletteKind kind, Node *target, bool above)
{
    if (target && target->parent)
        return nullptr; // formatting rows stay at the top level
    auto node = std::make_unique<Node>();
    node->row = newRow(9);
    switch (kind) {
    case PaletteKind::BlankLine:
        node->row->INTAKEFORMFORMAT_ID().SetAsInteger(kBlankLineFormat);
        node->row->FONTSIZE().SetAsInteger(4);
        break;
    case PaletteKind::Header: {
        const auto text = m_services.prompter->askText(QStringLiteral("New Header"), QStringLiteral("Enter the text to display in the header"),
                                                       QStringLiteral("New Header"));
        if (!text)
            return nullptr;
        node->header = As<data::IINTAKEFORMFORMAT>(data::NewObject(QStringLiteral("IntakeFormFormat")));
        node->header->CAPTION().SetAsString(text->left(50));
        node->header->FORMATTYPE().SetAsInteger(kHeaderFormatType);
        node->row->INTAKEFORMFORMAT_ID().SetAsInteger(2); // replaced by the header's key at the save
        node->row->FONTSIZE().SetAsInteger(12);
        node->row->FONTSTYLEBOLD().SetAsBoolean(true);
        break;
    }
    case PaletteKind::Line:
        node->row->INTAKEFORMFORMAT_ID().SetAsInteger(kLineFormat);
        break;
    }
    beginResetModel();
    Node *added = insertNode(std::move(node), target, above);
    endResetModel();
    Q_EMIT nodePlaced(indexOf(added));
    touch();
    return added;
}

// A node counts as inside itself, which is how the move checks also refuse a drop on a dragged
// node. Callers that want a true ancestor compare the two pointers first.
bool IntakeFormDesignerModel::isInside(const Node *node, const Node *ancestor) const
{
    for (const Node *n = node; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

// All nodes are checked before the first one moves, so a refused move leaves the tree unchanged. A
// target inside a moved branch is refused because taking the branch out would take the target with
// it. Formatting rows are refused beside a child, since that would put them below the top level.
bool IntakeFormDesignerModel::MoveNodes(const std::vector<Node *> &moved, Node *target, bool above)
{
    if (moved.empty())
        return false;
    for (Node *n : moved) {
        if (target && isInside(target, n))
            return false;
        if (!n->isQuestion() && target && target->parent)
            return false;
    }
    // Only the outermost of the dragged nodes move (their rows come along).
    std::vector<Node *> outer;
    for (Node *n : moved) {
        bool inner = false;
        for (Node *m : moved)
            if (m != n && isInside(n, m))
                inner = true;
        if (!inner)
            outer.push_back(n);
    }
    beginResetModel();
    // Each node placed becomes the anchor for the next, which goes below it. Moving A and B above
    // X puts A above X and then B below A, giving A, B, X; keeping the first anchor with below
    // would reverse them.
    Node *anchor = target;
    bool anchorAbove = above;
    for (Node *n : outer) {
        auto taken = takeNode(n);
        anchor = insertNode(std::move(taken), anchor, anchorAbove);
        anchorAbove = false;
        for (auto &c : anchor->children)
            applyParentRule(c.get());
    }
    endResetModel();
    for (Node *n : outer)
        Q_EMIT nodePlaced(indexOf(n));
    touch();
    return true;
}

// Writes the tree to the database in three steps: deletes stored rows the tree no longer has,
// saves the remaining and new rows in display order, then stamps and saves the form itself. A form
// must have been set.
void IntakeFormDesignerModel::Save()
{
    intakeAssert(m_form != nullptr, QStringLiteral("FIntakeForm does not support IIntakeForms"));
    IntakeHourglass hourglass(m_services);
    const int formKey = m_form->INTAKEFORM_ID().AsInteger();
    // Keys of rows that are both stored and still in the tree. With 5, 6 and 7 stored and nodes
    // for 5, 7 and a new row, the set is 5 and 7, so row 6 is deleted. New rows have no positive
    // key yet and are left out.
    std::set<int> kept;
    const auto all = nodes();
    for (Node *n : all)
        if (n->row && n->row->INTAKEFORMQUESTIONS_ID().AsInteger() > 0)
            kept.insert(n->row->INTAKEFORMQUESTIONS_ID().AsInteger());
    for (const auto &r : data::SelectObjects(QStringLiteral("IntakeFormQuestions"), QStringLiteral("INTAKEFORM_ID = %1").arg(formKey),
                                             QStringLiteral("QUESTIONORDER"), 0)) {
        if (!kept.count(As<data::IINTAKEFORMQUESTIONS>(r)->INTAKEFORMQUESTIONS_ID().AsInteger()))
            data::DeleteObject(QStringLiteral("IntakeFormQuestions"), r);
    }
    // Numbers run through the whole tree, not per level: a question, its child and a line after
    // them get 0, 1 and 2.
    int order = 0;
    for (Node *n : all) {
        if (!n->row)
            continue;
        n->row->INTAKEFORM_ID().SetAsInteger(formKey);
        n->row->QUESTIONORDER().SetAsInteger(order);
        if (n->isQuestion()) {
            n->row->INTAKEQUESTION_ID().SetAsInteger(n->question->INTAKEQUESTION_ID().AsInteger());
            // Done here and not only at the move, because a parent that was new has its key only
            // now: it comes earlier in the list and was saved in a previous pass.
            applyParentRule(n);
        } else {
            n->row->PARENTQUESTION().SetAsInteger(0);
            if (n->header) {
                // The header goes first so that its key exists when the row takes it over; saving
                // the row first would store the temporary format number.
                data::SaveObject(QStringLiteral("IntakeFormFormat"), n->header);
                n->row->INTAKEFORMFORMAT_ID().SetAsInteger(n->header->INTAKEFORMFORMAT_ID().AsInteger());
            }
        }
        data::SaveObject(QStringLiteral("IntakeFormQuestions"), n->row);
        ++order;
    }
    m_dirty = false;
    m_form->MODIFIED_DATE().SetAsDateTime(data::toTDateTime(m_services.now()));
    m_form->MODIFIED_USER().SetAsString(m_services.operId());
    data::SaveObject(QStringLiteral("IntakeForms"), m_form);
    Q_EMIT changed();
}

// ---- the item model ----

QModelIndex IntakeFormDesignerModel::index(int row, int column, const QModelIndex &parentIndex) const
{
    // Rows outside the list give an invalid index, as Qt expects. The internal pointer is the node
    // itself, on which parent() and data() depend.
    if (column != 0 || row < 0)
        return {};
    const auto &list = siblings(nodeOf(parentIndex));
    if (row >= int(list.size()))
        return {};
    return createIndex(row, 0, list[row].get());
}

QModelIndex IntakeFormDesignerModel::parent(const QModelIndex &child) const
{
    const Node *n = nodeOf(child);
    return n && n->parent ? indexOf(n->parent) : QModelIndex();
}

int IntakeFormDesignerModel::rowCount(const QModelIndex &parentIndex) const
{
    // By Qt's convention only column 0 has children.
    if (parentIndex.isValid() && parentIndex.column() != 0)
        return 0;
    return int(siblings(nodeOf(parentIndex)).size());
}

int IntakeFormDesignerModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant IntakeFormDesignerModel::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole: return text(*n);
    case FontSizeRole: return n->row ? n->row->FONTSIZE().AsInteger() : 9;
    case FontColorRole:
        // Without a stored colour the role stays empty, so the view can tell that apart from
        // black, which newRow stores as 0.
        if (!n->row || data::isNullOrUnassigned(n->row->FONTCOLOR().Value()))
            return {};
        return rgbOfWindowsColor(n->row->FONTCOLOR().Value());
    case BoldRole: return n->row && n->row->FONTSTYLEBOLD().AsBoolean();
    case ItalicRole: return n->row && n->row->FONTSTYLEITALIC().AsBoolean();
    case UnderlineRole: return n->row && n->row->FONTSTYLEUNDERLINE().AsBoolean();
    // The tests run from specific to general, and "blank" is what remains, including a row whose
    // question could not be loaded.
    case RowKindRole:
        if (n->isQuestion())
            return QStringLiteral("question");
        if (n->isHeader())
            return QStringLiteral("header");
        return n->format() == kLineFormat ? QStringLiteral("line") : QStringLiteral("blank");
    default: return {};
    }
}

QVariant IntakeFormDesignerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return formName();
    return {};
}

Qt::ItemFlags IntakeFormDesignerModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the area outside the items; allowing drops there is what lets
    // an empty form take its first item.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList IntakeFormDesignerModel::mimeTypes() const
{
    return {intakeMimeType()};
}

// Sends node addresses, which mean something only while this tree lives unchanged. A reload during
// the drag would destroy the nodes, so canDropMimeData looks each address up again.
QMimeData *IntakeFormDesignerModel::mimeData(const QModelIndexList &indexes) const
{
    QList<qulonglong> items;
    for (const QModelIndex &i : indexes)
        if (Node *n = nodeOf(i))
            items << qulonglong(quintptr(n));
    return makeMime(DragSource::Layout, items);
}

QMimeData *IntakeFormDesignerModel::bankMime(const QList<int> &questionIds)
{
    QList<qulonglong> items;
    for (int id : questionIds)
        items << qulonglong(id);
    return makeMime(DragSource::Bank, items);
}

QMimeData *IntakeFormDesignerModel::paletteMime(const QList<int> &kinds)
{
    QList<qulonglong> items;
    for (int k : kinds)
        items << qulonglong(k);
    return makeMime(DragSource::Palette, items);
}

// The action does not decide what a drop does; dropMimeData goes by the source in the data, moving
// layout nodes and adding bank or palette items under either action.
Qt::DropActions IntakeFormDesignerModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions IntakeFormDesignerModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

// Turns Qt's drop position into a target node and a side. A negative row means on an item,
// reported through onto, or on the empty area, which means below the last top-level node. A row
// inside the list means above that node, and a row past its end means below the last one: with 3
// siblings, row 1 is above the second and row 3 below the third. A null target with a true result
// means an empty form.
bool IntakeFormDesignerModel::dropTarget(int row, const QModelIndex &parentIndex, Node **target, bool *above, bool *onto) const
{
    Node *parentNode = nodeOf(parentIndex);
    *onto = false;
    if (row < 0) {
        if (parentNode) {
            *target = parentNode;
            *above = false;
            *onto = true;
            return true;
        }
        *target = m_roots.empty() ? nullptr : m_roots.back().get();
        *above = false;
        return true;
    }
    const auto &list = siblings(parentNode);
    if (row < int(list.size())) {
        *target = list[row].get();
        *above = true;
    } else if (!list.empty()) {
        *target = list.back().get();
        *above = false;
    } else {
        // An empty child list: only the top level can be empty here.
        *target = nullptr;
        *above = false;
        return parentNode == nullptr;
    }
    return true;
}

// Applies the same rules as MoveNodes without changing anything, so the view can refuse a position
// while the drag is still moving.
bool IntakeFormDesignerModel::canDropMimeData(const QMimeData *mime, Qt::DropAction, int row, int, const QModelIndex &parentIndex) const
{
    DragSource source;
    QList<qulonglong> items;
    if (!readMime(mime, &source, &items) || items.isEmpty())
        return false;
    Node *target = nullptr;
    bool above = false, onto = false;
    if (!dropTarget(row, parentIndex, &target, &above, &onto))
        return false;
    switch (source) {
    case DragSource::Layout:
        // A layout node cannot be dropped on another item, only between items or on the empty
        // area. Bank and palette items may be dropped on an item and then land below it.
        if (onto)
            return false;
        for (qulonglong p : items) {
            const auto all = nodes();
            Node *n = reinterpret_cast<Node *>(quintptr(p));
            // The address is compared with the live nodes before it is followed, so one that
            // matches no node of this tree is refused without being read.
            if (std::find(all.begin(), all.end(), n) == all.end())
                return false;
            if (target && isInside(target, n))
                return false;
            if (!n->isQuestion() && target && target->parent)
                return false;
        }
        return true;
    case DragSource::Bank:
        return true;
    case DragSource::Palette:
        return !target || !target->parent;
    }
    return false;
}

// Repeats the check first, then carries out the drop itself. It returns false after a successful
// drop as well, so the result does not tell whether anything was added.
bool IntakeFormDesignerModel::dropMimeData(const QMimeData *mime, Qt::DropAction action, int row, int column, const QModelIndex &parentIndex)
{
    if (!canDropMimeData(mime, action, row, column, parentIndex))
        return false;
    DragSource source;
    QList<qulonglong> items;
    readMime(mime, &source, &items);
    Node *target = nullptr;
    bool above = false, onto = false;
    dropTarget(row, parentIndex, &target, &above, &onto);
    if (source == DragSource::Layout) {
        std::vector<Node *> moved;
        for (qulonglong p : items)
            moved.push_back(reinterpret_cast<Node *>(quintptr(p)));
        MoveNodes(moved, target, above);
        return false; // the move is done here: the view removes nothing
    }
    // Several items keep their order: questions 4 and 9 dropped above X give 4, 9, X. An item that
    // could not be added leaves the target and side as they were for the next one.
    for (qulonglong item : items) {
        Node *added = source == DragSource::Bank ? AddQuestion(int(item), target, above) : AddFormatting(PaletteKind(int(item)), target, above);
        if (added) {
            target = added;
            above = false;
        }
    }
    return false;
}

PaletteListModel::PaletteListModel(QObject *parent) : RowTableModel({paletteTitle()}, parent)
{
    setRows(QList<PaletteEntry>(paletteEntries().begin(), paletteEntries().end()));
}

// The kind is exposed as an int, the same form that paletteMime puts in the drag data.
QVariant PaletteListModel::cell(const PaletteEntry &row, int column, int role) const
{
    Q_UNUSED(column)
    if (role == Qt::DisplayRole)
        return row.caption;
    if (role == PaletteKindRole)
        return int(row.kind);
    return {};
}

Qt::ItemFlags PaletteListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList PaletteListModel::mimeTypes() const
{
    return {intakeMimeType()};
}

QMimeData *PaletteListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> kinds;
    // Only column 0 counts, so a row contributes its kind once even if the selection lists several
    // of its cells.
    for (const QModelIndex &i : indexes)
        if (i.isValid() && i.column() == 0)
            kinds << int(row(i.row()).kind);
    return IntakeFormDesignerModel::paletteMime(kinds);
}

} // namespace kv::intake
