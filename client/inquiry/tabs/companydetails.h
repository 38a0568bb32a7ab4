#pragma once

// The "Extended Company Information" dialog (TfrmContactDetails) without its
// window: the company address stored on the inquiry. The company name is
// only shown; the six address fields are editable unless read-only; the fax
// number always is. Apply (OK) writes the address fields back (an empty
// text stores NULL) and the fax number only when it was changed.

#include <QString>

#include <array>
#include <memory>

namespace kv::data {
class IINQUIRY;
}

namespace kv::inquiry {

class ContactDetailsModel {
public:
    void SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool ReadOnly() const { return m_readOnly; }

    QString company;
    // Address 1, address 2, city, state, zip, country.
    std::array<QString, 6> address;
    QString fax;

    // Writes the edits into the inquiry (nothing of the address when read-only).
    void Apply();

private:
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    bool m_readOnly = false;
    QString m_faxLoaded;
};

} // namespace kv::inquiry
