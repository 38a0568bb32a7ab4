#include "xmlparser.h"

#include "xmlelementmaker_p.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <atomic>

// ---- TXMLAttributes -------------------------------------------------------

QString TXMLAttributes::Names(int index) const
{
    const QString &line = m_lines.at(index);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString TXMLAttributes::ValueFromIndex(int index) const
{
    const QString &line = m_lines.at(index);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int TXMLAttributes::IndexOfName(const QString &name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TXMLAttributes::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TXMLAttributes::SetValue(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines.append(line);
}

// ---- element blocks ------------------------------------------------------

// A block of elements made by one scan: `holds` counts its elements still alive
// plus one while the scan may still make elements in it. The scan adds its
// elements to the count when it leaves the block (no element of a scan is
// ended before the scan is over). The elements follow the header.
struct TXMLElementBlock {
    std::atomic<size_t> holds{1};
    size_t capacity = 0;
    size_t used = 0;

    void *slot(size_t index) { return reinterpret_cast<unsigned char *>(this + 1) + index * sizeof(TXMLElement); }
    static TXMLElementBlock *make(size_t capacity)
    {
        void *raw = ::operator new(sizeof(TXMLElementBlock) + capacity * sizeof(TXMLElement));
        auto *block = new (raw) TXMLElementBlock;
        block->capacity = capacity;
        return block;
    }
    void release()
    {
        if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~TXMLElementBlock();
            ::operator delete(static_cast<void *>(this));
        }
    }
};
static_assert(sizeof(TXMLElementBlock) % alignof(TXMLElement) == 0);

TXMLElementMaker::~TXMLElementMaker()
{
    leave();
}

void TXMLElementMaker::leave()
{
    if (!m_block)
        return;
    m_block->holds.fetch_add(m_block->used, std::memory_order_relaxed);
    m_block->release();
    m_block = nullptr;
}

TXMLElement *TXMLElementMaker::make(QString &&name, TXMLElement *parent, int currentIndex)
{
    if (!m_block || m_block->used == m_block->capacity) {
        // Blocks grow with the document, so a small one takes little memory.
        TXMLElementBlock *block = TXMLElementBlock::make(m_nextCapacity);
        m_nextCapacity = std::min<size_t>(m_nextCapacity * 2, 1024);
        leave();
        m_block = block;
    }
    auto *element = new (m_block->slot(m_block->used)) TXMLElement(QString(), parent->m_parser, currentIndex);
    ++m_block->used;
    element->m_block = m_block;
    element->m_name = std::move(name);
    element->m_parent = parent;
    return element;
}

// ---- TXMLElement ----------------------------------------------------------

void TXMLElement::operator delete(TXMLElement *element, std::destroying_delete_t)
{
    TXMLElementBlock *block = element->m_block;
    element->~TXMLElement();
    if (block)
        block->release();
    else
        ::operator delete(static_cast<void *>(element));
}

TXMLElement::TXMLElement(const QString &name, TXMLParser *parser, int currentIndex)
    : m_name(name), m_currentIndex(currentIndex), m_parser(parser)
{
}

TXMLElement::~TXMLElement()
{
    Clear();
}

void TXMLElement::SetCapacity(int capacity)
{
    if (capacity > 0)
        m_elements.reserve(size_t(capacity));
}

void TXMLElement::Clear()
{
    if (m_elements.empty())
        return;
    // Without recursion, so that a tree nested a million levels deep is destroyed
    // without a million nested calls: walk down along the last children, delete a
    // leaf, step back up. Only the path is kept, and nothing is allocated for a
    // flat tree; children go last first.
    std::vector<TXMLElement *> path{this};
    while (!path.empty()) {
        TXMLElement *e = path.back();
        if (!e->m_elements.empty()) {
            path.push_back(e->m_elements.back());
            continue;
        }
        path.pop_back();
        if (path.empty())
            break; // `this`, now without children
        path.back()->m_elements.pop_back();
        delete e; // has no children left, so its own Clear() returns at once
    }
}

TXMLElement *TXMLElement::AddElement(const QString &elementName)
{
    auto *child = new TXMLElement(elementName, m_parser, int(m_elements.size()));
    child->m_parent = this;
    m_elements.push_back(child);
    return child;
}

void TXMLElement::AdoptChildren(TXMLElement *const *children, size_t count)
{
    if (count == 0)
        return;
    if (m_elements.empty())
        m_elements.assign(children, children + count);
    else
        m_elements.insert(m_elements.end(), children, children + count);
}

TXMLElement *TXMLElement::GetElement(const QString &elementName) const
{
    for (TXMLElement *e : m_elements) {
        if (e->m_name.compare(elementName, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

TXMLElement *TXMLElement::GetElementByIndex(int index) const
{
    if (index >= Count())
        throw EXMLError(QStringLiteral("GetElementByIndex Index (%1) outside range 0..%2").arg(index).arg(Count() - 1));
    if (index < 0)
        throw EXMLError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_elements[size_t(index)];
}

TXMLElement *TXMLElement::Next() const
{
    if (!m_parent)
        return nullptr;
    const auto &siblings = m_parent->m_elements;
    for (size_t i = size_t(m_currentIndex) + 1; i < siblings.size(); ++i) {
        if (siblings[i]->m_name.compare(m_name, Qt::CaseInsensitive) == 0)
            return siblings[i];
    }
    return nullptr;
}

void TXMLElement::renumber(int from)
{
    for (size_t i = size_t(std::max(from, 0)); i < m_elements.size(); ++i)
        m_elements[i]->m_currentIndex = int(i);
}

std::unique_ptr<TXMLElement> TXMLElement::Delete()
{
    if (!m_parent)
        throw EXMLError(QStringLiteral("Attempt to delete root element failed."));
    TXMLElement *parent = m_parent;
    auto &siblings = parent->m_elements;
    // Look the element up rather than trusting the index blindly: a stale index
    // must not remove a sibling.
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end())
        throw EXMLError(QStringLiteral("Attempt to delete root element failed."));
    const int at = int(it - siblings.begin());
    siblings.erase(it);
    parent->renumber(at);
    m_parent = nullptr;
    m_currentIndex = 0;
    return std::unique_ptr<TXMLElement>(this);
}

bool TXMLElement::Promote()
{
    if (!m_parent || m_currentIndex <= 0)
        return false;
    auto &siblings = m_parent->m_elements;
    std::swap(siblings[size_t(m_currentIndex) - 1], siblings[size_t(m_currentIndex)]);
    m_parent->renumber(m_currentIndex - 1);
    return true;
}

bool TXMLElement::Demote()
{
    if (!m_parent || m_currentIndex >= m_parent->Count() - 1)
        return false;
    auto &siblings = m_parent->m_elements;
    std::swap(siblings[size_t(m_currentIndex)], siblings[size_t(m_currentIndex) + 1]);
    m_parent->renumber(m_currentIndex - 1);
    return true;
}

namespace {

int compareAsciiUpper(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a.at(i).unicode();
        char16_t cb = b.at(i).unicode();
        if (ca >= 'a' && ca <= 'z')
            ca = char16_t(ca - 32);
        if (cb >= 'a' && cb <= 'z')
            cb = char16_t(cb - 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

void TXMLElement::SortByName()
{
    std::stable_sort(m_elements.begin(), m_elements.end(), [](const TXMLElement *a, const TXMLElement *b) {
        return compareAsciiUpper(a->m_name, b->m_name) < 0;
    });
    renumber(0);
}

void TXMLElement::SortByAttributeName()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QString key = QStringLiteral("name");
    std::stable_sort(m_elements.begin(), m_elements.end(), [&](const TXMLElement *a, const TXMLElement *b) {
        return collator.compare(a->m_attributes.Values(key), b->m_attributes.Values(key)) < 0;
    });
    renumber(0);
}

// ---- writing --------------------------------------------------------------

QString TXMLElement::XML() const
{
    return XML(QString());
}

QString TXMLElement::XML(const QString &baseIndent) const
{
    static const QLatin1String crlf("\r\n");
    QString out;
    // One run of blanks serves every depth; the indent of a depth is a prefix of it.
    // Indentation stops growing below kMaxIndentDepth levels: it only shows the
    // nesting to a reader, and growing it without end would make the text of a
    // deeply nested document grow with the square of its depth (30,000 levels:
    // close to two thousand million blanks). The reader drops indentation, so
    // the tree reads back the same.
    constexpr size_t kMaxIndentDepth = 100;
    QString blanks;
    auto indent = [&](size_t depth) {
        const qsizetype want = qsizetype(std::min(depth, kMaxIndentDepth)) * 2;
        if (blanks.size() < want)
            blanks.fill(QLatin1Char(' '), std::max(want, blanks.size() * 2));
        out += baseIndent;
        out += QStringView(blanks).left(want);
    };

    // Explicit stack instead of recursion: (element, next child to write).
    struct Frame {
        const TXMLElement *element;
        size_t next;
    };
    std::vector<Frame> stack;

    // The value of each attribute line is looked up by its name, so a repeated
    // name writes the first line's value for every line of that name. Many
    // attributes are looked up in a table of first lines made once per element
    // instead of a search of the whole list per attribute.
    QHash<QString, int> firstLine;
    auto enter = [&](const TXMLElement *e) {
        indent(stack.size());
        out += QLatin1Char('<');
        out += e->m_name;
        const TXMLAttributes &attributes = e->m_attributes;
        const bool useTable = attributes.Count() > 16;
        if (useTable) {
            firstLine.clear();
            firstLine.reserve(attributes.Count());
            for (int i = attributes.Count() - 1; i >= 0; --i)
                if (attributes.Strings(i).contains(QLatin1Char('=')))
                    firstLine.insert(attributes.Names(i).toCaseFolded(), i);
        }
        for (int i = 0; i < attributes.Count(); ++i) {
            const QString name = attributes.Names(i);
            out += QLatin1Char(' ');
            out += name;
            out += QLatin1String("=\"");
            if (useTable) {
                const int first = firstLine.value(name.toCaseFolded(), -1);
                if (first >= 0)
                    out += attributes.ValueFromIndex(first);
            } else {
                out += attributes.Values(name);
            }
            out += QLatin1Char('"');
        }
        if (!e->m_elements.empty()) {
            out += QLatin1Char('>');
            out += crlf;
            if (!e->m_text.isEmpty()) {
                indent(stack.size() + 1);
                out += e->m_text;
                out += crlf;
            }
            stack.push_back({e, 0});
        } else if (!e->m_text.isEmpty()) {
            out += QLatin1Char('>');
            out += e->m_text;
            out += QLatin1String("</");
            out += e->m_name;
            out += QLatin1Char('>');
            out += crlf;
        } else {
            out += QLatin1String(" />");
            out += crlf;
        }
    };

    // The length of the text, reckoned in a walk that writes nothing, so the
    // text is allocated once instead of being copied each time it outgrows
    // its buffer.
    {
        qsizetype total = 0;
        std::vector<std::pair<const TXMLElement *, size_t>> walk{{this, 0}};
        while (!walk.empty()) {
            const TXMLElement *e = walk.back().first;
            const size_t depth = walk.back().second;
            walk.pop_back();
            const qsizetype indentWidth = baseIndent.size() + qsizetype(std::min(depth, kMaxIndentDepth)) * 2;
            total += 2 * (indentWidth + e->m_name.size() + 6) + e->m_text.size() + indentWidth + 4;
            for (const QString &line : e->m_attributes.Lines())
                total += 2 * line.size() + 4; // a repeated name may write a longer value
            for (const TXMLElement *child : e->m_elements)
                walk.push_back({child, depth + 1});
        }
        out.reserve(total);
    }
    enter(this);
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next < top.element->m_elements.size()) {
            const TXMLElement *child = top.element->m_elements[top.next++];
            enter(child);
        } else {
            const TXMLElement *done = top.element;
            stack.pop_back();
            indent(stack.size());
            out += QLatin1String("</");
            out += done->m_name;
            out += QLatin1Char('>');
            out += crlf;
        }
    }
    return out;
}

// ---- TXMLParser -----------------------------------------------------------

TXMLParser::TXMLParser(QObject *owner)
    : QObject(owner), m_root(std::make_unique<TXMLElement>(QString(), this))
{
}

TXMLParser::~TXMLParser() = default;

std::unique_ptr<TXMLElement> TXMLParser::SetRootElement(std::unique_ptr<TXMLElement> root)
{
    if (!root)
        root = std::make_unique<TXMLElement>(QString(), this);
    std::swap(root, m_root);
    return root;
}

kv::Result<void> TXMLParser::TryParse(const QString &s)
{
    try {
        Parse(s);
    } catch (const EXMLError &e) {
        return kv::makeError(e.message());
    }
    return {};
}
