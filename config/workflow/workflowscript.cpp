/*
 * Turns the action elements of an XML document into script text and list captions, and converts
 * them to and from plain Action values for editing. An element's tag gives the kind of action and
 * its attributes the values, so the DOM nodes themselves hold the state and only constants are
 * kept here. For a script, eventElements finds the element of an event, eventScript walks its
 * children in document order and actionScript makes the text of each one, with literalText
 * escaping what goes between quotes.
 */
#include "workflowscript.h"

namespace kv::config::workflow {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The position in this list is the index at which eventElements places its result; reordering the
// entries changes what each index means.
const QList<EventInfo> &events()
{
    static const QList<EventInfo> list = {
        {QStringLiteral("oncreate"), QStringLiteral("onCreate"), QStringLiteral("WF.CREATE"), QStringLiteral("On Create Inquiry")},
        {QStringLiteral("onreopen"), QStringLiteral("onReopen"), QStringLiteral("WF.REOPEN"), QStringLiteral("On Reopen Inquiry")},
        {QStringLiteral("onfinish"), QStringLiteral("onFinish"), QStringLiteral("WF.FINISH"), QStringLiteral("On Finish Inquiry")},
        {QStringLiteral("ononecall"), QStringLiteral("onOneCall"), QStringLiteral("WF.ONECALL"),
         QStringLiteral("On OneCall Finish Inquiry")},
    };
    return list;
}

// The four tags are the element names of events(), so eventElements finds all of them in this
// document, each still without actions.
QString defaultDocument()
{
    return QStringLiteral("<workflow-configuration><oncreate/><onreopen/><onfinish/><ononecall/></workflow-configuration>");
}

// Any other tag, and a null element too, gives Unknown: entryText then shows the bare tag and
// actionScript produces nothing for it.
ActionKind kindOf(const QDomElement &action)
{
    const QString name = action.tagName();
    if (name.compare(QLatin1String("salesperson"), Qt::CaseInsensitive) == 0)
        return ActionKind::SalesPerson;
    if (name.compare(QLatin1String("kvuser"), Qt::CaseInsensitive) == 0)
        return ActionKind::KvUser;
    if (name.compare(QLatin1String("customer"), Qt::CaseInsensitive) == 0)
        return ActionKind::Customer;
    return ActionKind::Unknown;
}

QString elementName(ActionKind kind)
{
    switch (kind) {
    case ActionKind::SalesPerson: return QStringLiteral("salesperson");
    case ActionKind::KvUser: return QStringLiteral("kvuser");
    case ActionKind::Customer: return QStringLiteral("customer");
    case ActionKind::Unknown: break;
    }
    return {};
}

// A missing attribute reads as an empty string. Only the exact text "-1" sets ask; "1" or "true"
// would read as false, which is why writeAction stores "-1" and "0".
Action actionOf(const QDomElement &element)
{
    Action a;
    a.kind = kindOf(element);
    a.templateName = element.attribute(QStringLiteral("templatename"));
    a.templateId = element.attribute(QStringLiteral("template"));
    a.subject = element.attribute(QStringLiteral("subject"));
    a.user = element.attribute(QStringLiteral("user"));
    a.ask = element.attribute(QStringLiteral("ask")) == QLatin1String("-1");
    return a;
}

// The tag is left alone, so action.kind must agree with it: kindOf reads the kind back from the
// tag, not from these attributes.
void writeAction(QDomElement &element, const Action &action)
{
    const QString ask = action.ask ? QStringLiteral("-1") : QStringLiteral("0");
    // Removing all five first makes sure that an old "user" value does not survive on an action of
    // another kind, for which it is not written again. Attributes with other names are kept.
    for (const char *n : {"templatename", "template", "subject", "user", "ask"})
        element.removeAttribute(QString::fromLatin1(n));
    element.setAttribute(QStringLiteral("templatename"), action.templateName);
    if (action.kind == ActionKind::Customer) {
        element.setAttribute(QStringLiteral("subject"), action.subject);
        element.setAttribute(QStringLiteral("template"), action.templateId);
    } else {
        element.setAttribute(QStringLiteral("template"), action.templateId);
        element.setAttribute(QStringLiteral("subject"), action.subject);
    }
    if (action.kind == ActionKind::KvUser)
        element.setAttribute(QStringLiteral("user"), action.user);
    element.setAttribute(QStringLiteral("ask"), ask);
}

// For example, O'Brien becomes O''Brien, and a tab between a and b becomes a'#9'b, which inside
// the outer quotes reads 'a'#9'b'. The result is therefore only valid between quotes that the
// caller supplies.
QString literalText(const QString &x)
{
    QString out;
    for (const QChar c : x) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("'#") + QString::number(c.unicode()) + QLatin1Char('\'');
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("''");
        else
            out += c;
    }
    return out;
}

QString quoted(const QString &x) { return QLatin1Char('\'') + literalText(x) + QLatin1Char('\''); }

QString entryText(const QDomElement &action)
{
    const QString t = action.attribute(QStringLiteral("templatename"));
    const QString opening = QStringLiteral("Send E-Mail Template \"") + t + QLatin1Char('"');
    QString text;
    switch (kindOf(action)) {
    case ActionKind::SalesPerson:
        text = opening + QStringLiteral(" to the associated Sales Person.");
        break;
    case ActionKind::KvUser: {
        const QString u = action.attribute(QStringLiteral("user"));
        // These are the values of inquiryCreator() and inquiryOwner() in lower case; the
        // comparison ignores case, so both spellings are recognised.
        if (u.compare(QLatin1String("!soper"), Qt::CaseInsensitive) == 0)
            text = opening + QStringLiteral(" to inquiry creator.");
        else if (u.compare(QLatin1String("!loper"), Qt::CaseInsensitive) == 0)
            text = opening + QStringLiteral(" to inquiry owner.");
        else
            text = opening + QStringLiteral(" to user/dept named \"") + u + QStringLiteral("\".");
        break;
    }
    case ActionKind::Customer:
        text = opening + QStringLiteral(" to the Customer.");
        break;
    case ActionKind::Unknown:
        // Returns before the confirmation prefix is added, so an unknown element shows its tag
        // alone even when its ask attribute is "-1".
        return action.tagName();
    }
    if (action.attribute(QStringLiteral("ask")) == QLatin1String("-1"))
        text = QStringLiteral("Ask for confirmation, then ") + text;
    return text;
}

QString actionScript(const QDomElement &action, const SalesMapping &mapping)
{
    const ActionKind kind = kindOf(action);
    QString recipient;
    QString question;
    switch (kind) {
    case ActionKind::SalesPerson:
        recipient = QStringLiteral("CMFieldAsString(") + quoted(mapping.mapping) + QStringLiteral(",'')");
        // With the mapping T.F, type "2" gives lookupSalesPerson(CMFieldAsString('T.F','')), so
        // the field's content is looked up first. Every other type passes the field's content on
        // directly as the recipient.
        if (mapping.type == QLatin1String("2"))
            recipient = QStringLiteral("lookupSalesPerson(") + recipient + QLatin1Char(')');
        question = QStringLiteral(" to Sales Person?')) then begin");
        break;
    case ActionKind::KvUser:
        recipient = QStringLiteral("LookupKVUser(") + quoted(action.attribute(QStringLiteral("user"))) + QLatin1Char(')');
        question = QStringLiteral(" to Kelvaro User/Dept?')) then begin ");
        break;
    case ActionKind::Customer:
        recipient = QStringLiteral("InqFieldAsString('CONEMAIL')");
        question = QStringLiteral(" to Customer?')) then begin ");
        break;
    case ActionKind::Unknown:
        return {};
    }
    // The id goes in as a number: anything else would be script text.
    bool ok = false;
    // Surrounding blanks are allowed, so " 42 " gives 42, while "12a" or a missing attribute fails
    // the conversion and gives 0.
    const qlonglong id = action.attribute(QStringLiteral("template")).trimmed().toLongLong(&ok);
    const QString line = QStringLiteral("EmailTemplateId(") + QString::number(ok ? id : 0) + QLatin1Char(',') +
                         quoted(action.attribute(QStringLiteral("subject"))) + QLatin1Char(',') + recipient + QStringLiteral(");");
    if (action.attribute(QStringLiteral("ask")) != QLatin1String("-1"))
        return line;
    const QString name = literalText(action.attribute(QStringLiteral("templatename")));
    // The literal opened before Send is closed only by the quote inside question, so the name goes
    // in through literalText; quoted would end the literal too soon. The begin in question is
    // matched by the end on the third line.
    return QStringLiteral("if (ConfirmEmail('Send E-Mail template \"") + name + QLatin1Char('"') + question + kCrLf +
           QStringLiteral("  ") + line + kCrLf + QStringLiteral("  end;");
}

// A null event has no first child, so the loop is skipped and the result is still a complete
// procedure with an empty body.
QString eventScript(const QDomElement &event, const QString &procedure, const SalesMapping &mapping)
{
    QStringList lines = {QStringLiteral("procedure ") + procedure + QLatin1Char(';'), QStringLiteral("begin")};
    for (QDomElement a = event.firstChildElement(); !a.isNull(); a = a.nextSiblingElement()) {
        const QString item = actionScript(a, mapping);
        // Skipping empty items keeps an unknown action from leaving a blank line in the script.
        if (!item.isEmpty())
            lines << item;
    }
    lines << QStringLiteral("end;");
    return lines.join(kCrLf) + kCrLf;
}

QList<QDomElement> eventElements(const QDomDocument &document)
{
    // Starts with one null element per event. The elements put in later refer to the document's
    // own nodes, so changing one of them changes the document.
    QList<QDomElement> found(events().size());
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        for (int i = 0; i < events().size(); ++i)
            if (e.tagName().compare(events().at(i).element, Qt::CaseInsensitive) == 0)
                found[i] = e;
    return found;
}

} // namespace kv::config::workflow
