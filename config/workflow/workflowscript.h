#pragma once

// The workflow actions as the administrator keeps them (one XML document,
// settings group WORKFLOW.XML) and the scripts made from them: one procedure
// per inquiry event, stored whole in WF.CREATE, WF.REOPEN, WF.FINISH and
// WF.ONECALL, which the client compiles and runs after the event.
//
// Every text from the document reaches the script as a string literal with
// its quotes doubled and its control characters written as #nn, so no name,
// subject or address can end the literal early; a template id that is not a
// whole number is written as 0 (a template the client does not find).

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

namespace kv::config::workflow {

// The four events: element name, procedure name, settings group, tab caption.
struct EventInfo {
    QString element;
    QString procedure;
    QString group;
    QString caption;
};
const QList<EventInfo> &events();

// The document a missing or empty WORKFLOW.XML starts from.
QString defaultDocument();
// The recipient values of the inquiry's owner and creator.
inline QString inquiryOwner() { return QStringLiteral("!LOPER"); }
inline QString inquiryCreator() { return QStringLiteral("!SOPER"); }

enum class ActionKind { SalesPerson, KvUser, Customer, Unknown };
ActionKind kindOf(const QDomElement &action);
QString elementName(ActionKind kind);

// One action's values.
struct Action {
    ActionKind kind = ActionKind::Customer;
    QString templateName;
    QString templateId;
    QString subject;
    QString user; // KvUser only
    bool ask = false;
};
Action actionOf(const QDomElement &element);
// Overwrites the element's attributes with the action's.
void writeAction(QDomElement &element, const Action &action);

// x as a string literal of the script language: quotes doubled, control
// characters closing the literal for a #nn and opening it again.
QString quoted(const QString &x);
// The same without the outer quotes, for text inside a larger literal.
QString literalText(const QString &x);

// The list's text for one action.
QString entryText(const QDomElement &action);

// The mapping of the sales person's address (WORKFLOW SPMAPTYPE, SPMAPPING).
struct SalesMapping {
    QString type;    // "0", "1", "2"
    QString mapping; // Table.Field
};

// One action's script item (one line, or three with the confirmation).
QString actionScript(const QDomElement &action, const SalesMapping &mapping);
// The whole procedure for an event element (null: no actions): each line
// ended by CR LF.
QString eventScript(const QDomElement &event, const QString &procedure, const SalesMapping &mapping);

// The four event elements of a document by event index (null where the
// document has none; a later duplicate wins), names matched ignoring case.
QList<QDomElement> eventElements(const QDomDocument &document);

} // namespace kv::config::workflow
