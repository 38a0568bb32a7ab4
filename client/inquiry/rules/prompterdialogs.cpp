#include "prompterdialogs.h"

#include "contractoverride.h"

#include <prompter/prompter.h>

namespace kv::inquiry {

ConfirmOpenAnswer PrompterInquiryDialogs::ConfirmOpen(const ConfirmOpenRequest &request)
{
    const QString text = request.info + QStringLiteral("\r\n\r\nCompany: ") + request.company + QStringLiteral("\r\nContact ")
                         + request.contact;
    switch (m_prompter.message(prompt::Kind::Confirmation, QStringLiteral("Confirm Open Inquiry"), text,
                               prompt::Buttons::YesNoCancel)) {
    case prompt::Answer::Yes:
        // The editing button cannot be pressed while it is disabled.
        return request.editEnabled ? ConfirmOpenAnswer::OpenForEditing : ConfirmOpenAnswer::Cancel;
    case prompt::Answer::No:
        return ConfirmOpenAnswer::OpenReadOnly;
    default:
        return ConfirmOpenAnswer::Cancel;
    }
}

bool PrompterInquiryDialogs::ContractOverride(TContractOverride &dialog)
{
    for (;;) {
        if (m_prompter.message(prompt::Kind::Warning, dialog.Caption(), dialog.Question(), prompt::Buttons::OkCancel)
            != prompt::Answer::Ok)
            return false;
        if (!dialog.CredentialsShown())
            return true;
        const auto user = m_prompter.askText(dialog.Caption(), QStringLiteral("&User Name:"));
        if (!user)
            return false;
        const auto password = m_prompter.askText(dialog.Caption(), QStringLiteral("&Password:"));
        if (!password)
            return false;
        if (dialog.Accept(*user, *password))
            return true;
    }
}

} // namespace kv::inquiry
