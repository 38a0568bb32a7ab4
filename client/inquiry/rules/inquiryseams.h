#pragma once

// The windows and script modules the inquiry rules drive, as seams: the rule
// book decides, these show and answer. The inquiry window, the new-inquiry
// window, the confirm-open and contract-override dialogs and the workflow
// scripts plug in here; tests plug in recorders and scripted answers, so the
// whole life cycle runs headless.

#include <framework/orvdmframework.h>

#include <QString>

#include <memory>
#include <optional>

namespace kv::data {
class IINQUIRY;
class ILINKS;
} // namespace kv::data

namespace kv::inquiry {

class TContractOverride;

// How a modal window was closed.
enum class ModalResult { None, Ok, Cancel, Yes, No, YesToAll };

// The inquiry window as the open sequence uses it.
class IInquiryWindow {
public:
    virtual ~IInquiryWindow() = default;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void LoadInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry) = 0;
    virtual void AddLink(const std::shared_ptr<data::ILINKS> &link) = 0;
    // Shows the window modally; the inquiry it holds may have been changed
    // (its STATE in memory is read afterwards).
    virtual ModalResult ShowModal() = 0;
};

// The new-inquiry window as ShowNewInquiryDialog uses it.
class INewInquiryWindow {
public:
    virtual ~INewInquiryWindow() = default;
    virtual void SetCaption(const QString &caption) = 0;
    // Empty: the first searchable field.
    virtual void SetSearchField(const QString &fieldName) = 0;
    virtual QString SearchField() const = 0;
    virtual void SearchByEmail(const QString &value) = 0;
    virtual void SetSearchText(const QString &text) = 0;
    virtual void SelectContact(const QString &contactId) = 0;
    virtual ModalResult ShowModal() = 0;
    // After Ok: the inquiry the window created; after Yes / YesToAll: the
    // existing inquiry it chose.
    virtual std::shared_ptr<data::IINQUIRY> CreatedInquiry() const = 0;
    virtual std::shared_ptr<data::IINQUIRY> ChosenInquiry() const = 0;
};

// The default values a new inquiry takes from the workflow scripts.
class IDefaultsLogic {
public:
    virtual ~IDefaultsLogic() = default;
    virtual void SetContactId(const QString &contactId) = 0;
    virtual void SetAltContactId(const QString &altContactId) = 0;
    // Empty when the default could not be worked out (a script that failed,
    // reported to the operator): the inquiry keeps the priority it has.
    virtual std::optional<int> GetDefaultPriority() = 0;
    virtual bool GetDefaultBillable() = 0;
};

// The "Confirm Open Inquiry" question.
struct ConfirmOpenRequest {
    QString info;            // lblInfo
    QString company;         // CONCOM
    QString contact;         // CONNAME
    QString editCaption;     // the editing button's caption
    bool editEnabled = true; // false while another user holds the lock
};
enum class ConfirmOpenAnswer { OpenForEditing, OpenReadOnly, Cancel };

// The two dialogs of the rule book.
class IInquiryDialogs {
public:
    virtual ~IInquiryDialogs() = default;
    virtual ConfirmOpenAnswer ConfirmOpen(const ConfirmOpenRequest &request) = 0;
    // Runs the contract-override dialog over its model; true when it closed with OK
    // (the model has then accepted any credentials it asked for).
    virtual bool ContractOverride(TContractOverride &dialog) = 0;
};

} // namespace kv::inquiry
