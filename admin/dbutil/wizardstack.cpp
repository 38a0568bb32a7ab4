#include "wizardstack.h"

namespace kv::dbutil {

QString WizardStack::show(QString name, bool markAsReturn, bool remember)
{
    if (name.startsWith(u'#'))
        name.remove(0, 1);
    if (remember)
        m_stack.append(markAsReturn ? u'#' + name : name);
    return name;
}

std::optional<QString> WizardStack::back()
{
    if (m_stack.size() <= 1)
        return std::nullopt;
    QString below = m_stack.at(m_stack.size() - 2);
    m_stack.removeLast();
    m_stack.removeLast();
    if (below.startsWith(u'#'))
        below.remove(0, 1);
    return below;
}

} // namespace kv::dbutil
