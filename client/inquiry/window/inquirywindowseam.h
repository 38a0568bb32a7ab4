#pragma once

// The inquiry window as the rule book's open sequence drives it: SetReadOnly,
// LoadInquiry, AddLink, ShowModal over one TInquiryRecordModel. How the
// window is shown is handed in: the widget runs its modal loop, a test or a
// script drives the model and returns the modal result it ended with.

#include "inquiryrecord.h"

#include <rules/inquiryseams.h>

#include <functional>
#include <memory>

namespace kv::inquiry {

class ModelInquiryWindow final : public IInquiryWindow {
public:
    using Show = std::function<int(TInquiryRecordModel &model)>;
    ModelInquiryWindow(InquiryRecordServices services, Show show);
    ~ModelInquiryWindow() override;

    void SetReadOnly(bool readOnly) override { m_model->SetReadOnly(readOnly); }
    void LoadInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry) override { m_model->LoadInquiry(inquiry); }
    void AddLink(const std::shared_ptr<data::ILINKS> &link) override { m_model->AddLink(link); }
    ModalResult ShowModal() override;
    TInquiryRecordModel &model() { return *m_model; }

private:
    std::unique_ptr<TInquiryRecordModel> m_model;
    Show m_show;
};

// The rule book's result of a window's modal result: Cancel stays Cancel;
// OK, Refer and Finish are all closes after a save.
ModalResult ToRulesResult(int modalResult);

} // namespace kv::inquiry
