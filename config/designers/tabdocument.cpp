/*
 * Reads, edits and writes the XML that lays out the tabs of the inquiry window. Load parses the
 * text and fills a list with one row per accepted tab, while a bit mask records which standard
 * tabs are present. Adding, removing and moving change the XML elements and the rows together, so
 * a row's index is also the position of its element. Load has to run before the editing methods,
 * since it sets the parent element they work on, and ToXml then returns the edited document.
 */
#include "tabdocument.h"

#include <array>

namespace kv::config {

namespace {

struct StandardTab {
    // Lower case, in the form standardKind returns, because findStandard compares exactly.
    const char *kind;
    // Each flag is a single bit, so the tabs in use can be joined in one mask.
    int flag;
    const char *caption; // nullptr: the caption attribute
};

const std::array<StandardTab, 12> &standardTabs()
{
    static const std::array<StandardTab, 12> tabs = {{
        {"view:1", 1, nullptr},
        {"view:2", 2, nullptr},
        {"view:3", 4, nullptr},
        {"intake", 256, "Intake Forms"},
        {"links", 512, "Links"},
        {"timelog", 1024, "Time Logs"},
        {"rma", 2048, "RMA"},
        {"contract", 4096, "Contract"},
        {"history", 8192, "History"},
        {"statuspub", 16384, nullptr},
        {"tasks", 32768, "Tasks"},
        {"billing", 65536, "Billing"},
    }};
    return tabs;
}

// The standard kind of a type without its "system:" piece, lower case; empty
// for a custom tab.
QString standardKind(const QString &type)
{
    // "System:View:1" gives "view:1". Types such as "custom" or a bare "system" give an empty
    // text.
    const QStringList parts = type.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.front().compare(QLatin1String("system"), Qt::CaseInsensitive) != 0)
        return {};
    return parts.mid(1).join(QLatin1Char(':')).toLower();
}

const StandardTab *findStandard(const QString &kind)
{
    for (const StandardTab &t : standardTabs())
        if (kind == QLatin1String(t.kind))
            return &t;
    // An unknown kind is no error here; callers turn the null into flag 0, a marked caption or a
    // refusal.
    return nullptr;
}

bool featureOn(const QString &kind, const TabFeatures &f)
{
    if (kind == QLatin1String("intake"))
        return f.useIntake;
    if (kind == QLatin1String("rma"))
        return f.useRma;
    if (kind == QLatin1String("contract"))
        return f.useContractTracking;
    if (kind == QLatin1String("tasks"))
        return f.useTasks;
    if (kind == QLatin1String("billing"))
        return f.useBilling;
    // Kinds without a switch, including unknown ones, count as on, so Load keeps their tabs.
    return true;
}

} // namespace

QString InquiryTabDocument::DefaultDocumentText()
{
    return QStringLiteral(
        "<qnkv-inquiry-tab-config>"
        "<general taborder=\"view1,view2,view3,intake,links,timelog,rma,contract,history,statuspub,tasks\"/>"
        "<tabs>"
        "<tab name=\"view1\" type=\"system:view:1\" caption=\"View 1\"/>"
        "<tab name=\"view2\" type=\"system:view:2\" caption=\"View 2\"/>"
        "<tab name=\"view3\" type=\"system:view:3\" caption=\"View 3\"/>"
        "<tab name=\"statuspub\" type=\"system:statuspub\" caption=\"Customer Status\"/>"
        "<tab name=\"intake\" type=\"system:intake\"/>"
        "<tab name=\"links\" type=\"system:links\"/>"
        "<tab name=\"timelog\" type=\"system:timelog\"/>"
        "<tab name=\"rma\" type=\"system:rma\"/>"
        "<tab name=\"contract\" type=\"system:contract\"/>"
        "<tab name=\"history\" type=\"system:history\"/>"
        "<tab name=\"tasks\" type=\"system:tasks\"/>"
        "<tab name=\"billing\" type=\"system:billing\"/>"
        "</tabs></qnkv-inquiry-tab-config>");
}

bool InquiryTabDocument::IsCustomType(const QString &type)
{
    return standardKind(type).isEmpty();
}

int InquiryTabDocument::FlagOfType(const QString &type)
{
    const StandardTab *t = findStandard(standardKind(type));
    return t ? t->flag : 0;
}

kv::Result<void> InquiryTabDocument::Load(const QString &groupText, const TabFeatures &features)
{
    // The old state is dropped before parsing, so a failed load leaves no rows or flags of the
    // previous document behind.
    m_doc = QDomDocument();
    m_tabs.clear();
    m_flags = 0;
    m_tabParent = QDomElement();
    // A blank text stands for the built-in layout, so a group without a stored one still gets its
    // tabs.
    const QString text = groupText.trimmed().isEmpty() ? DefaultDocumentText() : groupText.trimmed();
    QString message;
    int line = 0;
    int column = 0;
    if (!m_doc.setContent(text, &message, &line, &column))
        return kv::makeError(kv::ErrorKind::InvalidInput,
                             QStringLiteral("The tab layout cannot be read (line %1, column %2): %3").arg(line).arg(column).arg(message));
    QDomElement root = m_doc.documentElement();
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() != QLatin1String("tabs"))
            continue;
        m_tabParent = child;
        for (QDomElement tab = child.firstChildElement(); !tab.isNull();) {
            // The next sibling is fetched first, because a removed element no longer leads to it.
            const QDomElement next = tab.nextSiblingElement();
            // Tabs of features that are off leave the document as well, not just the list. This
            // keeps rows and elements at equal positions, and ToXml no longer writes them.
            if (!loadTab(tab, features))
                child.removeChild(tab);
            tab = next;
        }
    }
    // A document without a "tabs" element gets one, so that later additions have a parent.
    if (m_tabParent.isNull())
        m_tabParent = root.appendChild(m_doc.createElement(QStringLiteral("tabs"))).toElement();
    return {};
}

bool InquiryTabDocument::loadTab(const QDomElement &tab, const TabFeatures &features)
{
    const QString type = tab.attribute(QStringLiteral("type"));
    const QString kind = standardKind(type);
    DesignerTab row;
    // QDom elements are handles to shared nodes: a change through the row changes the document.
    row.element = tab;
    if (kind.isEmpty()) {
        row.custom = true;
        row.caption = tab.attribute(QStringLiteral("caption"));
    } else {
        if (!featureOn(kind, features))
            return false;
        const StandardTab *t = findStandard(kind);
        if (t) {
            row.flag = t->flag;
            // A fixed caption from the table takes precedence over the attribute in the document.
            row.caption = t->caption ? QString::fromLatin1(t->caption) : tab.attribute(QStringLiteral("caption"));
        } else {
            row.caption = QStringLiteral("??") + type + QStringLiteral("??");
        }
    }
    m_flags |= row.flag;
    m_tabs.push_back(row);
    return true;
}

QString InquiryTabDocument::ToXml() const
{
    return m_doc.toString(1);
}

int InquiryTabDocument::appendTab(const QString &name, const QString &type, const QString &caption, bool writeCaption)
{
    QDomElement e = m_doc.createElement(QStringLiteral("tab"));
    e.setAttribute(QStringLiteral("name"), name);
    e.setAttribute(QStringLiteral("type"), type);
    // Tabs with a fixed caption are stored without one, since loadTab takes it from the table.
    if (writeCaption)
        e.setAttribute(QStringLiteral("caption"), caption);
    m_tabParent.appendChild(e);
    DesignerTab row;
    row.element = e;
    // Flag and custom mark are derived from the type just as on loading, so a new row equals the
    // one a reload would give.
    row.flag = FlagOfType(type);
    row.custom = IsCustomType(type);
    row.caption = caption;
    m_flags |= row.flag;
    m_tabs.push_back(row);
    return int(m_tabs.size()) - 1;
}

int InquiryTabDocument::AddCustomTab(const QString &caption, const QDateTime &now)
{
    if (caption.trimmed().isEmpty())
        return -1;
    // The name ends in twelve digits, two each for year, month, day, hour, minute and second of
    // the given time.
    return appendTab(QStringLiteral("custom_") + now.toString(QStringLiteral("yyMMddhhmmss")), QStringLiteral("custom"), caption, true);
}

int InquiryTabDocument::AddSystemTab(const QString &name)
{
    const StandardTab *t = findStandard(name);
    // The view tabs and the status tab have no fixed caption and are refused here; AddViewTab and
    // AddStatusTab take theirs from the caller.
    if (!t || !t->caption)
        return -1;
    return appendTab(name, QStringLiteral("system:") + name, QString::fromLatin1(t->caption), false);
}

int InquiryTabDocument::AddViewTab(int view, const QString &caption)
{
    if (view < 1 || view > 3)
        return -1;
    return appendTab(QStringLiteral("view%1").arg(view), QStringLiteral("system:view:%1").arg(view), caption, true);
}

int InquiryTabDocument::AddStatusTab(const QString &caption)
{
    return appendTab(QStringLiteral("statuspub"), QStringLiteral("system:statuspub"), caption, true);
}

bool InquiryTabDocument::SetCaption(int index, const QString &caption)
{
    if (index < 0 || index >= int(m_tabs.size()))
        return false;
    DesignerTab &row = m_tabs[size_t(index)];
    // A standard tab may have an empty caption, a custom one may not.
    if (row.custom && caption.trimmed().isEmpty())
        return false;
    row.caption = caption;
    row.element.setAttribute(QStringLiteral("caption"), caption);
    return true;
}

bool InquiryTabDocument::RemoveTab(int index)
{
    if (!MayRemoveTab() || index < 0 || index >= int(m_tabs.size()))
        return false;
    const DesignerTab row = m_tabs[size_t(index)];
    // Clearing the bit marks the standard tab as unused again: 257 without 256 leaves 1. A custom
    // tab has flag 0, so the mask stays as it is.
    m_flags &= ~row.flag;
    m_tabParent.removeChild(row.element);
    m_tabs.erase(m_tabs.begin() + index);
    return true;
}

kv::Result<void> InquiryTabDocument::MoveTab(int from, int to)
{
    const int count = int(m_tabs.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return kv::makeError(kv::ErrorKind::InvalidInput, QStringLiteral("Something went really wrong moving a tab."));
    // A copy is needed, because the row is erased before it is inserted again.
    const DesignerTab row = m_tabs[size_t(from)];
    // The element must stand where its tab stands.
    int found = 0;
    for (QDomElement e = m_tabParent.firstChildElement(); !e.isNull() && e != row.element; e = e.nextSiblingElement())
        ++found;
    // If list and document disagree, the move stops before either is changed.
    if (found != from)
        return kv::makeError(kv::ErrorKind::Failed, QStringLiteral("Something went really wrong moving a tab."));
    m_tabParent.removeChild(row.element);
    m_tabs.erase(m_tabs.begin() + from);
    // The target is the index after the move, counted with the tab already taken out. Moving A in
    // A B C D to 2 leaves B C D and inserts before D, giving B C A D; for target 3 no tab is left
    // to insert before, so it is appended.
    if (to >= int(m_tabs.size())) {
        m_tabParent.appendChild(row.element);
        m_tabs.push_back(row);
    } else {
        m_tabParent.insertBefore(row.element, m_tabs[size_t(to)].element);
        m_tabs.insert(m_tabs.begin() + to, row);
    }
    return {};
}

bool InquiryTabDocument::IsItemName(const QString &n)
{
    return n == QLatin1String("label") || n == QLatin1String("edit") || n == QLatin1String("memo") || n == QLatin1String("picklist")
        || n == QLatin1String("button");
}

QDomElement InquiryTabDocument::AppendItem(int tabIndex, const QString &elementName)
{
    // Items belong to custom tabs alone. A refusal is a null element, which callers must test for.
    if (tabIndex < 0 || tabIndex >= int(m_tabs.size()) || !m_tabs[size_t(tabIndex)].custom || !IsItemName(elementName))
        return {};
    return m_tabs[size_t(tabIndex)].element.appendChild(m_doc.createElement(elementName)).toElement();
}

QDomElement InquiryTabDocument::InsertItemAfter(const QDomElement &after, const QString &elementName)
{
    if (after.isNull() || !IsItemName(elementName))
        return {};
    QDomNode parent = after.parentNode();
    // The new element has no attributes yet, so ItemBounds reports its defaults: 10,10 with 100 by
    // 21.
    return parent.insertAfter(m_doc.createElement(elementName), after).toElement();
}

void InquiryTabDocument::RemoveItem(QDomElement item)
{
    QDomNode parent = item.parentNode();
    if (!parent.isNull())
        parent.removeChild(item);
}

QRect InquiryTabDocument::ItemBounds(const QDomElement &item, bool *ok)
{
    bool allRead = true;
    auto read = [&](const char *name, int fallback) {
        const QString text = item.attribute(QString::fromLatin1(name));
        // A missing attribute takes its default and still counts as read. Text that is no whole
        // number also takes the default but clears *ok: left "12" with width "x" gives 12,10 with
        // 100 by 21 and false.
        if (text.isEmpty())
            return fallback;
        bool good = false;
        const int v = text.trimmed().toInt(&good);
        if (!good)
            allRead = false;
        return good ? v : fallback;
    };
    const int top = read("top", 10);
    const int left = read("left", 10);
    const int height = read("height", 21);
    const int width = read("width", 100);
    if (ok)
        *ok = allRead;
    return QRect(left, top, width, height);
}

void InquiryTabDocument::StoreItemBounds(QDomElement item, const QRect &b)
{
    // Position and size are stored rather than right and bottom, since QRect's right() and
    // bottom() lie one pixel short of position plus size. ItemBounds reads the same four
    // attributes back.
    item.setAttribute(QStringLiteral("top"), QString::number(b.y()));
    item.setAttribute(QStringLiteral("left"), QString::number(b.x()));
    item.setAttribute(QStringLiteral("height"), QString::number(b.height()));
    item.setAttribute(QStringLiteral("width"), QString::number(b.width()));
}

QString InquiryTabDocument::FieldPanelText(const QDomElement &item)
{
    const QStringList pieces = item.attribute(QStringLiteral("fieldname")).split(QLatin1Char('.'));
    // The second piece is shown after a space, so "A.B.C" gives " B"; a name without a dot gives
    // an empty text.
    return pieces.size() > 1 ? QStringLiteral(" ") + pieces.at(1) : QString();
}

} // namespace kv::config
