#pragma once

// TdmLogic: runs the administrator's scripts for one inquiry. Two functions
// give a new inquiry's defaults (getpriority, billnewinquiry, stored in the
// settings group KVScripts); four procedures run after inquiry events
// (onCreate, onReopen, onFinish, onOneCall, one settings group each).
//
// A script that fails to compile or run is reported to the operator in an
// error box and changes nothing: a failed getpriority leaves the inquiry's
// priority as it is, a failed workflow procedure simply ends. Scripts are
// compiled once per text (ScriptCache) and bounded in steps and call depth.
// Created for one use, on the main thread.

#include <rules/inquiryseams.h>

#include "kvscriptengine.h"

#include <core/exception.h>

#include <QDomElement>

#include <optional>

namespace kv::inquiry {

class ScriptCache;

// A script that could not be run (no such function, a malformed script store).
class EKelvaroScriptError : public Exception {
public:
    using Exception::Exception;
};

// The workflow events and their settings groups.
enum class WorkflowEvent { Create, Reopen, Finish, OneCall };

class TdmLogic final : public IDefaultsLogic {
public:
    // `cache` none: the process's shared cache.
    explicit TdmLogic(ScriptServices services, ScriptCache *cache = nullptr);
    ~TdmLogic() override;

    void SetContactId(const QString &contactId) override { m_engine.SetContactId(contactId); }
    void SetAltContactId(const QString &altContactId) override { m_engine.SetAltContactId(altContactId); }
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry) { m_engine.SetInquiry(std::move(inquiry)); }
    TKVScriptEngine &ScriptEngine() { return m_engine; }

    // PRIORITY_ID of a new inquiry's priority; empty when its script failed
    // (the failure was shown). Raises EKelvaroConfiguration for a priority
    // name that names no row, EFrameworkAssertion-like Exception for an empty name.
    std::optional<int> GetDefaultPriority() override;
    bool GetDefaultBillable() override;

    void RunCreateScript() { RunWorkflow(WorkflowEvent::Create); }
    void RunReopenScript() { RunWorkflow(WorkflowEvent::Reopen); }
    void RunFinishScript() { RunWorkflow(WorkflowEvent::Finish); }
    void RunOneCallScript() { RunWorkflow(WorkflowEvent::OneCall); }
    void RunWorkflow(WorkflowEvent event);

    // The code of the KVScripts element for a function; EKelvaroScriptError
    // when the store has no such element.
    QString LoadScriptFunction(const QString &functionName);

private:
    struct Outcome {
        bool ran = false; // compiled and called without an error
        QVariant value;
    };
    Outcome runScript(const QString &source, const QString &routine, const QString &title);
    bool setting(const QString &group, const QString &name);

    ScriptServices m_services;
    ScriptCache &m_cache;
    TKVScriptEngine m_engine;
};

} // namespace kv::inquiry
