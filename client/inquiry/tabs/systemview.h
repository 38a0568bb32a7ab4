#pragma once

// TInqTab_SystemView without widgets: one of the three field views, up to
// fourteen labelled fields the administrator mapped in FIELDMAP for view n
// (positions 1-7 the left column, 8-14 the right). A field is a column of
// the inquiry's INQDATA record or a contact-manager field; typed entries are
// checked by the field's validator before the inquiry is saved, inquiry
// fields are written with the inquiry, contact fields go into the contact's
// open transaction.
//
// Also the "User Defined Fields" dialog's model (TInquiryUserFields): the
// seven contact user fields an inquiry carries.

#include "tabservices.h"

#include <window/tabpages.h>

#include <QString>

#include <array>
#include <memory>

namespace kv::data {
class IINQUIRY;
}

namespace kv::inquiry {

// The message of a failed check of a view field (empty: it passes).
QString SystemViewValidationMessage(const QString &validator, const QString &caption, const QString &text, const FormatSettings &fs,
                                    const QDateTime &now);

class TInqTab_SystemViewModel : public ITabPage,
                                public ISystemViewTab,
                                public IReadOnlyTab,
                                public IInquiryHolder,
                                public IInqDataHolder,
                                public IContactHolder,
                                public ISaveableTab,
                                public IValidatingTab {
public:
    explicit TInqTab_SystemViewModel(TabServices services);

    void SetViewId(const QString &viewId) override;
    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    void SetInquiry(const data::IInterfacePtr &inquiry) override { m_inquiry = inquiry; }
    void SetInqData(const data::IInterfacePtr &inqData) override;
    void SetAltContactId(const QString &id) override { m_altContactId = id; }
    void SetContactId(const QString &id) override;
    void Save() override;
    bool Validate() override;
    QString GetValidationMessage() const override { return m_validationMessage; }
    int ValidationPosition() const { return m_validationPosition; }

    struct Slot {
        bool visible = false;
        QString caption;
        QString text;
        bool editable = false;
        bool inquiryField = false; // the row's table is "Inquiry"
        QString tableName, fieldName, validator;
    };
    // Index 0..13 for positions 1..14.
    const std::array<Slot, 14> &Slots() const { return m_slots; }
    int ViewId() const { return m_viewId; }
    // The user typed into the edit of `position` (1..14).
    void Edit(int position, const QString &text);

private:
    void fillInquiryFields();
    data::IInterfacePtr inqData();

public:
    const TabServices &Services() const { return m_services; }

private:
    TabServices m_services;
    int m_viewId = -1;
    bool m_readOnly = false;
    data::IInterfacePtr m_inquiry, m_inqData;
    QString m_contactId, m_altContactId;
    std::array<Slot, 14> m_slots;
    QString m_validationMessage;
    int m_validationPosition = 0;
};

// The "User Defined Fields" dialog without its window.
class UserFieldsModel {
public:
    explicit UserFieldsModel(TabServices services);
    // Labels from PROMPTS User1Prompt..User7Prompt, texts from CONUSRFLD1..7,
    // a pair shown only where the link maps MAP_conUsrFld<n>.
    void SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool ReadOnly() const { return m_readOnly; }
    struct Field {
        QString label;
        QString text;
        bool visible = false;
    };
    std::array<Field, 7> fields;
    // OK: each changed text goes into its CONUSRFLD column (empty clears);
    // nothing when read-only. True when a column changed.
    bool Apply();

private:
    TabServices m_services;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    std::array<QString, 7> m_loaded;
    bool m_readOnly = true;
};

} // namespace kv::inquiry
