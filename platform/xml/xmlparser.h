#pragma once

#include <core/exception.h>
#include <core/result.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <new>
#include <vector>

// The system's own small XML document model: elements with a name, "name=value"
// attributes, one text per element and an ordered list of children. It reads what
// its own writer produces and hand-written documents of the same shape; it is not
// a general XML processor (no declarations, comments, CDATA, entities or escaping:
// "&amp;" stays as written, and names, values and texts are written as they stand).
//
// Parsing is a single forward scan and never recurses; writing and destroying the
// tree do not recurse either, so documents nested arbitrarily deep cannot exhaust
// the stack. Written indentation grows two blanks a level down to 100 levels and
// no further, so the written text grows in step with the tree.

class TXMLParser;
class TXMLElement;
class TXMLElementMaker;
struct TXMLElementBlock;

// The error raised by parsing and by the element operations: the system's general
// exception type, so callers that catch kv::Exception catch it too; what() and
// message() carry the fixed texts that callers show and compare.
class EXMLError : public kv::Exception {
public:
    explicit EXMLError(const QString &message) : kv::Exception(message) {}
};

// The attribute list of an element: one "name=value" line per attribute, in
// document order. A repeated name is a second line; look-ups by name find the first
// line whose name matches ignoring case. A line's name is the part before its first
// "=", its value everything after it.
class TXMLAttributes {
public:
    int Count() const { return int(m_lines.size()); }
    const QString &Strings(int index) const { return m_lines.at(index); }
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString &name) const;
    // The value of the first line named `name` ignoring case; empty when none.
    QString Values(const QString &name) const;
    // Replaces the first line named `name`, or appends one; an empty value removes
    // the line (the string-list convention the stored documents were made with).
    void SetValue(const QString &name, const QString &value);
    void Add(const QString &line) { m_lines.append(line); }
    void Add(QString &&line) { m_lines.append(std::move(line)); }
    void Reserve(int count) { m_lines.reserve(count); }
    // Internal, for the parser's scan: moves `count` lines to the end, the
    // list grown once to its final size; the lines given are left empty.
    void AdoptLines(QString *lines, int count)
    {
        if (count <= 0)
            return;
        const int at = Count();
        m_lines.reserve(at + count);
        m_lines.resize(at + count);
        QString *into = m_lines.data() + at;
        for (int i = 0; i < count; ++i)
            into[i].swap(lines[i]);
    }
    void Delete(int index) { m_lines.removeAt(index); }
    void Clear() { m_lines.clear(); }
    const QStringList &Lines() const { return m_lines; }
    bool operator==(const TXMLAttributes &other) const { return m_lines == other.m_lines; }

private:
    QStringList m_lines;
};

// One element of the tree. Every element owns its children; the parser owns the
// root. Invariant: CurrentIndex() equals the element's position in its parent's
// child list after every operation that adds, removes or reorders children.
class TXMLElement {
public:
    TXMLElement(const QString &name, TXMLParser *parser, int currentIndex = 0);
    ~TXMLElement(); // destroys the children
    TXMLElement(const TXMLElement &) = delete;
    TXMLElement &operator=(const TXMLElement &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    const QString &Text() const { return m_text; }
    void SetText(const QString &text) { m_text = text; }
    TXMLAttributes &Attributes() { return m_attributes; }
    const TXMLAttributes &Attributes() const { return m_attributes; }
    void SetAttributes(const TXMLAttributes &attributes) { m_attributes = attributes; }
    TXMLElement *ParentElement() const { return m_parent; }
    void SetParentElement(TXMLElement *parent) { m_parent = parent; }
    TXMLParser *XMLParser() const { return m_parser; }
    int CurrentIndex() const { return m_currentIndex; }
    int Count() const { return int(m_elements.size()); }
    int Capacity() const { return int(m_elements.capacity()); }
    void SetCapacity(int capacity);

    // Appends a new child (owned by this element) and returns it. Names are neither
    // validated nor made unique.
    TXMLElement *AddElement(const QString &elementName);
    // The first child named `elementName` ignoring case, else nullptr.
    TXMLElement *GetElement(const QString &elementName) const;
    // The child at `index`; raises "GetElementByIndex Index (%d) outside range 0..%d"
    // at or beyond Count() and "List index out of bounds (%d)" below 0.
    TXMLElement *GetElementByIndex(int index) const;
    // The next sibling with this element's name (ignoring case), else nullptr.
    // Walk repeated elements with GetElement() followed by Next() until nullptr.
    TXMLElement *Next() const;

    // Destroys all children.
    void Clear();
    // Takes this element out of its parent's list and renumbers the rest; the caller
    // owns the returned element (it has no parent any more). Raises "Attempt to
    // delete root element failed." on an element without parent.
    [[nodiscard]] std::unique_ptr<TXMLElement> Delete();
    // Exchange with the previous / next sibling; false (nothing changed) for the
    // root, a first child (Promote) or a last child (Demote).
    bool Promote();
    bool Demote();
    // Children sorted by ASCII upper-cased name, ordinally, ascending.
    void SortByName();
    // Children sorted by their attribute "name", ignoring case (locale-aware);
    // a missing attribute sorts as an empty value.
    void SortByAttributeName();

    // The element and its content as indented text (CR LF line ends; indentation
    // stops growing below 100 levels).
    QString XML() const;
    // As XML() with every line prefixed by `indent`.
    QString XML(const QString &indent) const;

    // Internal: used by the parser's scan to add text without copying twice.
    void AppendText(QStringView piece) { m_text.append(piece); }
    // Internal, for the parser's scan: appends children that were made with
    // this element as their parent and their places set (TXMLElementMaker); the
    // scan hands each element all of its children at once, so a list is
    // allocated once at its final size instead of growing child by child.
    void AdoptChildren(TXMLElement *const *children, size_t count);

    // Elements the parser's scan makes share blocks of memory (one allocation
    // for many elements); `delete` of such an element ends it and frees its
    // block with the last element of the block. Elements made with `new` are
    // freed as usual, so both kinds mix freely in one tree.
    void operator delete(TXMLElement *element, std::destroying_delete_t);

    // The children in order (read-only view).
    const std::vector<TXMLElement *> &Elements() const { return m_elements; }

private:
    friend class TXMLElementMaker;
    void renumber(int from);

    TXMLAttributes m_attributes;
    std::vector<TXMLElement *> m_elements; // owned
    QString m_name;
    TXMLElement *m_parent = nullptr; // not owned
    QString m_text;
    int m_currentIndex = 0;
    TXMLParser *m_parser = nullptr; // not owned
    TXMLElementBlock *m_block = nullptr; // the shared block it was made in; null: made with new
};

enum class TTreeOption { trElements = 0x1, trAttributes = 0x2, trText = 0x4 };
Q_DECLARE_FLAGS(TTreeOptions, TTreeOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTreeOptions)

// Asked before a tree-view node is added for `node`; set `add` to false to veto.
using TAddNodeEvent = std::function<void(TXMLElement *node, bool &add)>;
// Told after a tree-view node was added (the node is the toolkit's item, opaque here).
using TAddedNodeEvent = std::function<void(void *treeNode)>;

// The document component. Always holds a root element; Parse() replaces the tree.
class TXMLParser : public QObject {
    Q_OBJECT
public:
    explicit TXMLParser(QObject *owner = nullptr);
    ~TXMLParser() override;

    // Replaces the tree by the document in `s`. Raises EXMLError with the fixed
    // messages ("Attribute value not terminated (%s)", "Text outside of any element",
    // "End Element not closed", "XML not well-formed", "Element close attempt outside
    // parent", and "Start Element not closed" for a text that ends inside a start
    // tag, so that a cut-off document is never taken for a whole one); the tree built
    // up to the error remains. Element pointers taken before the call become invalid.
    // Elements still open at the end are not an error.
    void Parse(const QString &s);
    // The same, with the failure returned as a value instead of raised.
    kv::Result<void> TryParse(const QString &s);

    TXMLElement *GetElement(const QString &elementName) const { return m_root->GetElement(elementName); }
    QString XML() const { return m_root->XML(); }

    TXMLElement *RootElement() const { return m_root.get(); }
    // Installs `root` (the parser owns it) and hands the previous root to the caller.
    [[nodiscard]] std::unique_ptr<TXMLElement> SetRootElement(std::unique_ptr<TXMLElement> root);
    const TXMLAttributes &Attributes() const { return m_root->Attributes(); }

    // Stored only; parsing does not consult it.
    bool PreserveWhitespace() const { return m_preserveWhitespace; }
    void SetPreserveWhitespace(bool on) { m_preserveWhitespace = on; }
    // On (the default): line breaks inside text are dropped together with the
    // indentation that follows them. Off: line breaks are kept.
    bool IgnoreLineFeeds() const { return m_ignoreLineFeeds; }
    void SetIgnoreLineFeeds(bool on) { m_ignoreLineFeeds = on; }
    TTreeOptions TreeOptions() const { return m_treeOptions; }
    void SetTreeOptions(TTreeOptions options) { m_treeOptions = options; }
    static QString Version() { return QStringLiteral("1.6"); }

    TAddNodeEvent OnAddNode;
    TAddedNodeEvent OnAfterAdd;

private:
    std::unique_ptr<TXMLElement> m_root;
    bool m_preserveWhitespace = false;
    bool m_ignoreLineFeeds = true;
    TTreeOptions m_treeOptions = TTreeOptions(TTreeOption::trAttributes) | TTreeOption::trText;
};
