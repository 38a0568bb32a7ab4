/*
 * Runs the stored scripts that choose a new inquiry's default priority and billable flag, and
 * those attached to workflow events. Settings decide first whether a script is wanted at all; its
 * source then comes from the settings too and goes to runScript, which takes an engine for that
 * source from the script cache and calls one routine. Script failures are shown to the user there
 * and come back as an outcome that did not run, so callers must test that before using the value.
 * Configuration and database failures in the priority lookup are thrown instead.
 */
#include "logic.h"

#include "scriptcache.h"

#include <maindata/globaldata.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <foundation/booltext.h>
#include <foundation/exceptionclasses.h>
#include <pascalscript/engine.h>
#include <prompter/prompter.h>

#include <QDomDocument>

namespace kv::inquiry {

namespace {

// Ties a workflow event to the settings group holding its source, the routine to call in it and
// the title used in error messages.
struct EventScript {
    const char *group;
    const char *routine;
    const char *title;
};

EventScript eventScript(WorkflowEvent event)
{
    switch (event) {
    case WorkflowEvent::Create:
        return {"WF.CREATE", "onCreate", "Workflow OnCreate"};
    case WorkflowEvent::Reopen:
        return {"WF.REOPEN", "onReopen", "Workflow OnReopen"};
    case WorkflowEvent::Finish:
        return {"WF.FINISH", "onFinish", "Workflow OnFinish"};
    case WorkflowEvent::OneCall:
        break;
    }
    // OneCall leaves the switch to end here, which also gives the function a result for a value
    // outside the enumeration.
    return {"WF.ONECALL", "onOneCall", "Workflow OnOneCall"};
}

QString scriptErrorText(const QString &title, const QString &className, const QString &message)
{
    // The three-argument form of arg fills all places in one pass, so a "%1" inside an exception
    // message is left as it is.
    return QStringLiteral("Quenlix Kelvaro has encountered an error while attempting to run the %1 script.\r\n"
                          "Exception Class: %2 - Exception Message: %3")
        .arg(title, className, message);
}

} // namespace

// The services are copied into m_services and then handed on to the script engine, as both need
// them. Without a cache from the caller the shared one is used; it is held by reference, so a
// cache passed in must outlive this object.
TdmLogic::TdmLogic(ScriptServices services, ScriptCache *cache)
    : m_services(services), m_cache(cache ? *cache : ScriptCache::shared()), m_engine(std::move(services))
{
    AddBoolTrueWord(QStringLiteral("YES"));
}

TdmLogic::~TdmLogic() = default;

// A missing setting and text that is no boolean both read as false.
bool TdmLogic::setting(const QString &group, const QString &name)
{
    return StrToBoolDef(m_services.mainData->Settings().GetSettingDef(group, name, QStringLiteral("False")), false);
}

// Finds the Script element whose functionName matches exactly, case included, and returns its code
// attribute; the first match wins. Unreadable settings, broken XML and an absent function all
// surface as EKelvaroScriptError, so callers need to catch just that type.
QString TdmLogic::LoadScriptFunction(const QString &functionName)
{
    QString text;
    try {
        text = m_services.mainData->Settings().GetSettingGroupText(QStringLiteral("KVScripts"));
    } catch (const EFatalConfigurationError &e) {
        throw EKelvaroScriptError(e.message());
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &message, &line, &column))
        throw EKelvaroScriptError(QStringLiteral("The stored scripts cannot be read: %1 (line %2, column %3)")
                                      .arg(message)
                                      .arg(line)
                                      .arg(column));
    for (QDomElement e = document.documentElement().firstChildElement(QStringLiteral("Script")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Script"))) {
        if (e.attribute(QStringLiteral("functionName")) == functionName)
            return e.attribute(QStringLiteral("code"));
    }
    throw EKelvaroScriptError(QStringLiteral("The stored scripts hold no function %1.").arg(functionName));
}

// Checks in order that the source compiled, that the routine exists and that the call succeeded,
// reporting the first failure to the user. The title appears only in the message about a missing
// routine.
TdmLogic::Outcome TdmLogic::runScript(const QString &source, const QString &routine, const QString &title)
{
    pascalscript::Engine &engine = m_cache.engine(source);
    if (!engine.isCompiled()) {
        m_services.prompter->error(QStringLiteral("Error Compiling Script"),
                                   QStringLiteral("An error occured compiling the script.\r\n") + engine.compileError().text());
        return {};
    }
    if (!engine.hasRoutine(routine)) {
        m_services.prompter->error(QStringLiteral("Error Executing Script"),
                                   scriptErrorText(title, QStringLiteral("Exception"),
                                                   QStringLiteral("Unknown procedure '%1'").arg(routine)));
        return {};
    }
    // Ties this object's script engine to the cache for the call. It has to be a named local: an
    // unnamed temporary would be destroyed before the routine is called.
    ScriptCache::ContextGuard current(m_cache, m_engine);
    const Result<QVariant> result = engine.call(routine);
    if (!result) {
        m_services.prompter->error(QStringLiteral("Error Executing Script"),
                                   QStringLiteral("An error occured executing the script.\r\n") + result.error());
        return {};
    }
    return {true, result.value()};
}

// Takes the priority's name from the PriorityDefault setting or from the getpriority script, then
// looks up its id by EscDesc. An empty optional means the script failed and the user has been
// told; an empty name, a failed query or an unknown name throws.
std::optional<int> TdmLogic::GetDefaultPriority()
{
    QString name;
    if (!setting(QStringLiteral("Priority"), QStringLiteral("EvalPrDefaultDefault"))) {
        name = m_services.mainData->Settings().GetSettingDef(QStringLiteral("Priority"), QStringLiteral("PriorityDefault"), QString());
    } else {
        QString code;
        try {
            code = LoadScriptFunction(QStringLiteral("getpriority"));
        } catch (const EKelvaroScriptError &e) {
            m_services.prompter->error(QStringLiteral("Error Executing Script"),
                                       scriptErrorText(QStringLiteral("Get Default Priority"), QStringLiteral("EKelvaroScriptError"),
                                                       e.message()));
            return std::nullopt;
        }
        const Outcome outcome = runScript(code, QStringLiteral("getpriority"), QStringLiteral("Get Default Priority"));
        if (!outcome.ran)
            return std::nullopt;
        name = outcome.value.toString();
    }
    if (name.isEmpty())
        throw Exception(QStringLiteral("Default priority name was not specified."));
    auto rows = m_services.mainData->Connection()->query(QStringLiteral("SELECT Priority_ID FROM Priority WHERE EscDesc = :EscDesc"),
                                                         {{QStringLiteral(":EscDesc"), name}});
    if (!rows)
        throw Exception(rows.error());
    if ((*rows)->isEmpty())
        throw EKelvaroConfiguration(QStringLiteral("Unable to locate priority \"%1\"").arg(name));
    return (*rows)->value(0).toInt();
}

// With time tracking off nothing is billable, whatever the other settings say. With it on,
// BillNewInq decides unless BillUseEval hands the choice to the billnewinquiry script, and a
// script that fails counts as not billable.
bool TdmLogic::GetDefaultBillable()
{
    if (!setting(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking")))
        return false;
    if (!setting(QStringLiteral("TIMEFILE"), QStringLiteral("BillUseEval")))
        return setting(QStringLiteral("TIMEFILE"), QStringLiteral("BillNewInq"));
    QString code;
    try {
        code = LoadScriptFunction(QStringLiteral("billnewinquiry"));
    } catch (const EKelvaroScriptError &e) {
        m_services.prompter->error(QStringLiteral("Error Executing Script"),
                                   scriptErrorText(QStringLiteral("Bill New Inquiry"), QStringLiteral("EKelvaroScriptError"), e.message()));
        return false;
    }
    const Outcome outcome = runScript(code, QStringLiteral("billnewinquiry"), QStringLiteral("Bill New Inquiry"));
    if (!outcome.ran)
        return false;
    const QVariant &v = outcome.value;
    // A script may return a real boolean or text; text goes through the same reading as the
    // settings, with false for anything unrecognised.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return StrToBoolDef(v.toString(), false);
}

// Runs the event's script and drops its result, because runScript has already reported a failure
// and the event needs no value.
void TdmLogic::RunWorkflow(WorkflowEvent event)
{
    const EventScript script = eventScript(event);
    auto &settings = m_services.mainData->Settings();
    // Compared as text: a missing setting reads as "0" and stops here, and so does a stored "0",
    // but no other value does.
    const QString use = settings.GetSettingDef(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW"), QStringLiteral("0"));
    if (use == QLatin1String("0"))
        return;
    QString source;
    try {
        source = settings.GetSettingGroupText(QLatin1String(script.group));
    } catch (const EFatalConfigurationError &) {
        return; // an event nobody designed has no group
    }
    // A group holding only blanks counts as no script, which spares the user an error about a
    // missing routine.
    if (source.trimmed().isEmpty())
        return;
    (void)runScript(source, QLatin1String(script.routine), QLatin1String(script.title));
}

} // namespace kv::inquiry
