#pragma once

// The rule book's two dialogs asked through the prompter, for programs and
// tests that have no windows for them: the confirm-open question is a box
// whose buttons name the choices ("&Open for Editing" or "Re-Open for
// Editing" where editing is allowed, "Open &Read Only", "&Cancel Open
// Inquiry", the last the default); the override is an OK/Cancel box
// followed, for an operator who is not a supervisor, by two input boxes for
// the supervisor's user name and password, asked again until they are
// accepted or cancelled (the desktop client shows its own override dialog,
// with the password hidden).

#include "inquiryseams.h"

namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

// The "Confirm Open Inquiry" question as a prompter box.
ConfirmOpenAnswer AskConfirmOpen(prompt::Prompter &prompter, const ConfirmOpenRequest &request);

class PrompterInquiryDialogs final : public IInquiryDialogs {
public:
    explicit PrompterInquiryDialogs(prompt::Prompter &prompter) : m_prompter(prompter) {}
    ConfirmOpenAnswer ConfirmOpen(const ConfirmOpenRequest &request) override;
    bool ContractOverride(TContractOverride &dialog) override;

private:
    prompt::Prompter &m_prompter;
};

} // namespace kv::inquiry
