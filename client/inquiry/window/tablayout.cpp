/*
 * Turns a tab layout stored as XML into the list of tabs to show for an inquiry. Load parses the
 * text into m_doc or falls back to the built-in layout; Build then walks the tab elements in
 * document order, drops those the context hides or whose type it does not know, and adds
 * switched-on kinds the layout lacks. Load has to come before Build. Build can add elements to
 * m_doc, so a later Build on the same document meets them as part of the layout.
 */
#include "tablayout.h"

#include <QLoggingCategory>

#include <set>

namespace kv::inquiry {

Q_LOGGING_CATEGORY(lcTabs, "kv.inquiry.tabs")

namespace {

// With two links this gives "Links +", while time logs pass a mark without the blank and give
// "Time Logs+".
QString plusWhen(const QString &caption, bool more, const QString &mark = QStringLiteral(" +"))
{
    return more ? caption + mark : caption;
}

// The comparison is case-sensitive, so the kind has to arrive in lower case, as Build passes it.
bool knownKind(const QString &kind)
{
    static const QStringList kinds = {
        QStringLiteral("view"),   QStringLiteral("statuspub"), QStringLiteral("intake"),   QStringLiteral("links"),
        QStringLiteral("timelog"), QStringLiteral("rma"),      QStringLiteral("contract"), QStringLiteral("history"),
        QStringLiteral("tasks"),  QStringLiteral("billing"),   QStringLiteral("custom"),
    };
    return kinds.contains(kind);
}

} // namespace

// Billing has no tab in this layout; Build appends one when billing is switched on and the user
// may view it.
QString TabLayout::BuiltInLayoutText()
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
        "</tabs></qnkv-inquiry-tab-config>");
}

void TabLayout::Load(const QString &groupText)
{
    m_builtIn = false;
    m_doc = QDomDocument();
    // Blank text leads to the built-in layout without a warning. Any well-formed XML is accepted
    // here: the root's name is not checked, and Build copes with a missing tabs element.
    if (!groupText.trimmed().isEmpty()) {
        QString message;
        int line = 0;
        // The text is trimmed because an XML declaration is valid only at the very start; the line
        // number in the warning therefore counts from the trimmed text.
        if (m_doc.setContent(groupText.trimmed(), &message, &line))
            return;
        qCWarning(lcTabs) << "The stored tab layout cannot be read (line" << line << "):" << message
                          << "- the built-in layout is used.";
    }
    m_doc = QDomDocument();
    (void)m_doc.setContent(BuiltInLayoutText());
    m_builtIn = true;
}

std::vector<TabItem> TabLayout::Build(const TabContext &c, QStringList *skipped)
{
    std::vector<TabItem> items;
    // Switched-on kinds that the layout already has, so that append does not add them a second
    // time.
    std::set<QString> present;
    auto skip = [&](const QString &why) {
        qCWarning(lcTabs).noquote() << why;
        if (skipped)
            skipped->append(why);
    };
    auto captionOf = [&](const QString &kind, const QDomElement &e, bool *shown) -> QString {
        *shown = true;
        // The caption comes from the context and the layout's caption attribute is not read for
        // this kind. If it is empty, add falls back to the tab's name.
        if (kind == QLatin1String("statuspub")) {
            *shown = c.userInqFields;
            return c.inquiryUserTabCaption;
        }
        if (kind == QLatin1String("intake")) {
            *shown = c.useIntake;
            return plusWhen(QStringLiteral("Intake Forms"), c.intakeFormsExist);
        }
        if (kind == QLatin1String("links"))
            return plusWhen(QStringLiteral("Links"), c.links > 0);
        if (kind == QLatin1String("timelog"))
            return plusWhen(QStringLiteral("Time Logs"), c.timeLogs > 0, QStringLiteral("+"));
        if (kind == QLatin1String("rma")) {
            *shown = c.useRma;
            return plusWhen(QStringLiteral("RMA"), c.rmas > 0);
        }
        if (kind == QLatin1String("contract")) {
            *shown = c.useContractTracking && c.hasContract;
            return QStringLiteral("Contract");
        }
        // One history row leaves the caption plain; the mark starts at two.
        if (kind == QLatin1String("history"))
            return plusWhen(QStringLiteral("History"), c.historyRows >= 2);
        if (kind == QLatin1String("tasks")) {
            *shown = c.useTasks;
            return plusWhen(QStringLiteral("Tasks"), c.tasks > 0);
        }
        if (kind == QLatin1String("billing")) {
            *shown = c.useBilling && c.mayViewBilling;
            return plusWhen(QStringLiteral("Billing"), c.billingRowsExist);
        }
        return e.attribute(QStringLiteral("caption"));
    };
    // Names just the kinds that append may add later. For the others false is enough, because
    // present is not consulted about them.
    auto switchedOn = [&](const QString &kind) {
        if (kind == QLatin1String("intake"))
            return c.useIntake;
        if (kind == QLatin1String("rma"))
            return c.useRma;
        if (kind == QLatin1String("contract"))
            return c.useContractTracking;
        if (kind == QLatin1String("tasks"))
            return c.useTasks;
        if (kind == QLatin1String("billing"))
            return c.useBilling;
        return false;
    };
    auto add = [&](const QDomElement &e, const QString &kind, int viewId, const QString &caption) {
        TabItem item;
        // A QDomElement is a handle to the node in m_doc, not a copy, so a change made through an
        // item also changes the loaded layout.
        item.element = e;
        item.type = e.attribute(QStringLiteral("type"));
        item.name = e.attribute(QStringLiteral("name"));
        item.kind = kind;
        item.viewId = viewId;
        item.caption = caption.isEmpty() ? item.name : caption;
        items.push_back(item);
    };

    QDomElement tabs = m_doc.documentElement().firstChildElement(QStringLiteral("tabs"));
    // The appended tabs need a parent element, so a layout without one gets an empty tabs element
    // under its root.
    if (tabs.isNull() && !m_doc.documentElement().isNull())
        tabs = m_doc.documentElement().appendChild(m_doc.createElement(QStringLiteral("tabs"))).toElement();
    for (QDomElement e = tabs.firstChildElement(QStringLiteral("tab")); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("tab"))) {
        // "system:billing", "System:Billing" and "billing" are one kind and
        // pass the same checks; a kind this window has no page for is left out.
        QStringList parts = e.attribute(QStringLiteral("type")).split(QLatin1Char(':'));
        // "system:view:2" becomes "view" and "2", the same parts that "view:2" gives. The size
        // check keeps a bare "system" in place, so it is reported as an unknown kind instead of
        // leaving an empty list.
        if (parts.size() > 1 && parts.front().trimmed().compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
            parts.removeFirst();
        const QString kind = parts.value(0).trimmed().toLower();
        if (!knownKind(kind)) {
            skip(QStringLiteral("Tab \"%1\" skipped: the type \"%2\" names no kind of tab.")
                     .arg(e.attribute(QStringLiteral("name")), e.attribute(QStringLiteral("type"))));
            continue;
        }
        if (kind == QLatin1String("custom")) {
            add(e, kind, 0, e.attribute(QStringLiteral("caption")));
            continue;
        }
        if (kind == QLatin1String("view")) {
            bool ok = false;
            // A type without a number, such as "system:view", yields an empty string here, which
            // toInt rejects, so it is skipped like view 0 or 4.
            const int n = parts.value(1).trimmed().toInt(&ok);
            if (!ok || n < 1 || n > 3) {
                skip(QStringLiteral("Tab \"%1\" skipped: \"%2\" names no view 1 to 3.")
                         .arg(e.attribute(QStringLiteral("name")), e.attribute(QStringLiteral("type"))));
                continue;
            }
            // A view without mappings is left out without a message, and so are all views when the
            // context supplies no viewHasMappings function.
            if (c.viewHasMappings && c.viewHasMappings(n))
                add(e, kind, n, e.attribute(QStringLiteral("caption")));
            continue;
        }
        // Recorded before the shown check: a contract tab in the layout that is hidden because the
        // inquiry has no contract still counts as present and is not appended below.
        if (switchedOn(kind))
            present.insert(kind);
        bool shown = true;
        const QString caption = captionOf(kind, e, &shown);
        // Billing hidden from this user is reported, while billing that is switched off disappears
        // without a message.
        if (kind == QLatin1String("billing") && c.useBilling && !c.mayViewBilling)
            skip(QStringLiteral("Tab \"%1\" skipped: the user may not view billing.").arg(e.attribute(QStringLiteral("name"))));
        if (shown)
            add(e, kind, 0, caption);
    }
    // Switched-on kinds the layout lacks are appended (never links, time logs, history).
    const auto append = [&](const QString &kind, bool wanted) {
        if (!wanted || present.count(kind))
            return;
        // The new element carries a type but no name, so the item's name is empty and its caption
        // has to come from captionOf.
        QDomElement e = m_doc.createElement(QStringLiteral("tab"));
        e.setAttribute(QStringLiteral("type"), QStringLiteral("system:") + kind);
        tabs.appendChild(e);
        present.insert(kind);
        bool shown = true;
        QString caption = captionOf(kind, e, &shown);
        add(e, kind, 0, caption);
    };
    // The order of these calls is the order of the added tabs, which all follow the layout's own:
    // with billing and tasks both missing, billing comes first.
    append(QStringLiteral("billing"), c.useBilling && c.mayViewBilling);
    append(QStringLiteral("intake"), c.useIntake);
    append(QStringLiteral("contract"), c.useContractTracking);
    append(QStringLiteral("rma"), c.useRma);
    append(QStringLiteral("tasks"), c.useTasks);
    return items;
}

} // namespace kv::inquiry
