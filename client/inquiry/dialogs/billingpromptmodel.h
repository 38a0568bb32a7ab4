#pragma once

// The "Time Log Description" dialog (Tfrm_BillingPrompt) without its window:
// the action of one time-log record, checked against the TIMELOG/ACTION pick
// list and written to the record (LOGACTION) only when the check passed, so a
// refused or cancelled dialog leaves the record exactly as it was.

#include "dialogservices.h"

#include <QString>

#include <memory>

namespace kv::data {
class ITIMELOG;
}

namespace kv::inquiry {

class BillingPromptModel {
public:
    explicit BillingPromptModel(DialogServices services);

    // Keeps the record and takes its action as the text to show.
    void SetTimeLog(std::shared_ptr<data::ITIMELOG> log);
    QString action() const { return m_action; }
    // "&No Time Entry" is offered only to users who may skip time entries.
    bool noTimeEntryAllowed() const { return m_noTimeEntry; }

    // OK: true after writing `action` (an empty text as null); false when the
    // pick list refused it (the user was told; nothing written).
    bool accept(const QString &action);

private:
    DialogServices m_services;
    std::shared_ptr<data::ITIMELOG> m_log;
    QString m_action;
    bool m_noTimeEntry = false;
};

} // namespace kv::inquiry
