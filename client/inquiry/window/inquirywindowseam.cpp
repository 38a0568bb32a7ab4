/*
 * Adapts one record model to the inquiry window interface: the handed-in show function runs on the
 * model, and its integer result is mapped to a ModalResult.
 */
#include "inquirywindowseam.h"

namespace kv::inquiry {

ModelInquiryWindow::ModelInquiryWindow(InquiryRecordServices services, Show show)
    : m_model(std::make_unique<TInquiryRecordModel>(std::move(services))), m_show(std::move(show))
{
}

ModelInquiryWindow::~ModelInquiryWindow() = default;

ModalResult ModelInquiryWindow::ShowModal()
{
    // With no show function the window counts as cancelled, so the model's Cancel still runs.
    const int result = m_show ? m_show(*m_model) : mrCancel;
    if (result == mrCancel)
        m_model->Cancel();
    return ToRulesResult(result);
}

ModalResult ToRulesResult(int modalResult)
{
    switch (modalResult) {
    case mrCancel:
        return ModalResult::Cancel;
    case mrYes:
        return ModalResult::Yes;
    default:
        return ModalResult::Ok;
    }
}

} // namespace kv::inquiry
