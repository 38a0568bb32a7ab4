#pragma once

// The "Finish Inquiry" dialog (Tfrm_FinishInquiry) without its window: the
// final status, the reason for the call and what could prevent such calls,
// checked against their pick lists and then written to the in-memory
// inquiry (STATUS, PREVENT, PREVNOTES); the caller finishes and saves it.
//
// The values are written only once every check has passed, so a refused or
// cancelled dialog leaves the record exactly as it was.

#include "dialogservices.h"

#include <QString>

#include <memory>

namespace kv::data {
class IINQUIRY;
}

namespace kv::inquiry {

class FinishModel {
public:
    // Which edit a refused close puts the focus on.
    enum class Field { None, Status, Reason };

    explicit FinishModel(DialogServices services);

    // The label captions (settings group PROMPTS; an empty setting leaves the label empty).
    QString statusCaption() const { return m_statusCaption; }
    QString reasonCaption() const { return m_reasonCaption; }
    QString notesCaption() const { return m_notesCaption; }

    // Keeps the inquiry and fills the three values from it (the lists'
    // defaults for an empty status or reason).
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry);
    QString status() const { return m_status; }
    QString reason() const { return m_reason; }
    QString notes() const { return m_notes; }

    // OK: checks the texts in order and, when all pass, writes them (an empty
    // text as null). Field::None when the dialog closes; otherwise the edit
    // whose check failed, after the error box.
    Field accept(const QString &status, const QString &reason, const QString &notes);

private:
    // True when `text` passes the list's blank and list-only rules; else
    // tells the user and answers false. A missing list restricts nothing.
    bool checkList(const QString &field, const QString &text, const QString &caption);

    DialogServices m_services;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    QString m_statusCaption, m_reasonCaption, m_notesCaption;
    QString m_status, m_reason, m_notes;
};

} // namespace kv::inquiry
