#pragma once

// TInqTab_InqStatus without widgets: the inquiry's row of UserInqFields as
// the customer-status page shows it, one notes memo (changed only through
// "Add No&te") and six short texts, each under its prompt from the settings
// group PROMPTS and hidden when that prompt is empty. Loaded when the page
// is handed the inquiry, written with the inquiry's save (the row is made,
// with the contact id, when the inquiry has none).

#include "tabservices.h"

#include <window/tabpages.h>

#include <QString>

#include <array>

namespace kv::inquiry {

class TInqTab_InqStatusModel : public ITabPage, public IContactHolder, public IInquiryHolder, public ISaveableTab {
public:
    explicit TInqTab_InqStatusModel(TabServices services);

    void SetAltContactId(const QString &id) override { m_altContactId = id; }
    void SetContactId(const QString &id) override { m_contactId = id; }
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    void Save() override;

    struct Field {
        QString prompt;  // label text; empty hides the field
        QString text;
    };
    // 0: the memo (UserMemo, prompt InquiryUserMemo); 1..6: UserChar1..6.
    std::array<Field, 7> fields;
    bool Visible(int index) const { return !fields[index].prompt.isEmpty(); }
    // "Add No&te": a stamped note in front of the memo (stored at the next save).
    bool AddNote();

private:
public:
    const TabServices &Services() const { return m_services; }

private:
    TabServices m_services;
    std::array<QString, 7> m_loaded; // as read: only what differs is written
    data::IInterfacePtr m_inquiry;
    QString m_contactId, m_altContactId;
};

} // namespace kv::inquiry
