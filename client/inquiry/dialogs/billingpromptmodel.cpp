/*
 * Carries one action text from a time-log record to a dialog and, once accept() has checked it,
 * back again.
 */
#include "billingpromptmodel.h"

#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

namespace kv::inquiry {

BillingPromptModel::BillingPromptModel(DialogServices services) : m_services(std::move(services))
{
    auto user = m_services.mainData->CurrentUser();
    // Without a current user the option is refused.
    m_noTimeEntry = user && user->SEC_OPTION_TIME().AsBoolean();
}

void BillingPromptModel::SetTimeLog(std::shared_ptr<data::ITIMELOG> log)
{
    m_log = std::move(log);
    m_action = m_log ? m_log->LOGACTION().AsString() : QString();
}

bool BillingPromptModel::accept(const QString &action)
{
    if (!CheckListText(m_services, QStringLiteral("TIMELOG"), QStringLiteral("ACTION"), action, QStringLiteral("Action")))
        return false;
    m_action = action;
    // With no record set, a valid action still succeeds and is kept only in m_action.
    if (!m_log)
        return true;
    if (action.isEmpty())
        m_log->LOGACTION().SetValue(data::nullVariant());
    else
        m_log->LOGACTION().SetAsString(action);
    return true;
}

} // namespace kv::inquiry
