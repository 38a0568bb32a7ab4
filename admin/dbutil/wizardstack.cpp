/*
 * Records the remembered page names, so that Back can discard the current page's entry and return
 * the one beneath it for the host to show and remember again.
 */
#include "wizardstack.h"

namespace kv::dbutil {

using pages::PageHistory;

QString WizardStack::show(QString name, bool markAsReturn, bool remember)
{
    name = PageHistory::stripMark(name);
    if (remember) {
        if (markAsReturn)
            m_stack.pushMark(name);
        else
            m_stack.push(name);
    }
    return name;
}

std::optional<QString> WizardStack::back()
{
    if (m_stack.size() <= 1)
        return std::nullopt;
    m_stack.dropTop();
    return PageHistory::stripMark(m_stack.pop());
}

} // namespace kv::dbutil
