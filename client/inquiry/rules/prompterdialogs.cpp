/*
 * Asks the two inquiry dialogs through the prompter and turns its replies into the answers the
 * rule book expects. The confirm-open method only forwards to a free function, so that question
 * can also be asked without a dialogs object. The override keeps no state here: its texts and the
 * verdict on the credentials come from the model passed in.
 */
#include "prompterdialogs.h"

#include "contractoverride.h"

#include <prompter/prompter.h>

namespace kv::inquiry {

ConfirmOpenAnswer PrompterInquiryDialogs::ConfirmOpen(const ConfirmOpenRequest &request)
{
    return AskConfirmOpen(m_prompter, request);
}

ConfirmOpenAnswer AskConfirmOpen(prompt::Prompter &prompter, const ConfirmOpenRequest &request)
{
    const QString text = request.info + QStringLiteral("\r\n\r\nCompany: ") + request.company + QStringLiteral("\r\nContact ")
                         + request.contact;
    // The buttons say what they do; the editing one is left out while another
    // operator holds the lock. Cancel is the default and the escape button.
    prompt::Choice choice;
    if (request.editEnabled)
        choice.buttons << request.editCaption;
    choice.buttons << QStringLiteral("Open &Read Only") << QStringLiteral("&Cancel Open Inquiry");
    // Cancel is last: index 2 with the editing button, 1 without it.
    choice.defaultButton = choice.escapeButton = int(choice.buttons.size()) - 1;
    const int chosen = prompter.choose(prompt::Kind::Confirmation, QStringLiteral("Confirm Open Inquiry"), text, choice);
    // Without the editing button the others move up one, so index 0 then means read only.
    const int readOnly = request.editEnabled ? 1 : 0;
    if (request.editEnabled && chosen == 0)
        return ConfirmOpenAnswer::OpenForEditing;
    if (chosen == readOnly)
        return ConfirmOpenAnswer::OpenReadOnly;
    return ConfirmOpenAnswer::Cancel;
}

bool PrompterInquiryDialogs::ContractOverride(TContractOverride &dialog)
{
    // Refused credentials start again at the warning, with caption and question read afresh from
    // the model.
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
