/*
 * Applies a chosen priority to an inquiry in memory and starts the escalation that goes with it.
 * The constructor reads the list once; accept then loads the chosen row afresh, because the list
 * carries just a description and an id. SetInquiry has to come before accept, which writes through
 * the stored pointer. The changes are not saved here.
 */
#include "prioritymodel.h"

#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <foundation/relativetime.h>
#include <framework/framework.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

using data::As;

QList<PriorityItem> loadPriorities()
{
    QList<PriorityItem> items;
    for (const auto &row : data::SelectObjects(QStringLiteral("Priority"), QString(), QStringLiteral("Importance"), 0)) {
        auto priority = As<data::IPRIORITY>(row);
        items.append({priority->ESCDESC().AsString(), priority->PRIORITY_ID().AsInteger()});
    }
    return items;
}

SelectPriorityModel::SelectPriorityModel(DialogServices services) : m_services(std::move(services))
{
    HourglassScope hourglass(m_services);
    m_priorities = loadPriorities();
}

bool SelectPriorityModel::accept(std::optional<int> priorityId)
{
    if (!priorityId) {
        m_services.prompter->error(errorCaption(), QStringLiteral("You must select a priority to continue"));
        return false;
    }
    auto priority = std::dynamic_pointer_cast<data::IPRIORITY>(data::LoadObject(QStringLiteral("Priority"), *priorityId));
    if (!priority) {
        // Deleted by another workstation since the list was read.
        m_services.prompter->error(errorCaption(), QStringLiteral("You must select a priority to continue"));
        return false;
    }
    // Everything is worked out before the inquiry is touched: a period that
    // cannot be read leaves the record as it was.
    QDateTime escDate;
    try {
        escDate = ParseRelativeTime(priority->ESCAFTER().AsString(), m_services.now());
    } catch (const Exception &e) {
        m_services.prompter->error(errorCaption(), QStringLiteral("The escalation period \"%1\" of priority \"%2\" cannot be read: %3")
                                                       .arg(priority->ESCAFTER().AsString(), priority->ESCDESC().AsString(), e.message()));
        return false;
    }
    // A period that yields no valid date clears ESCDATE, so the date set under the previous
    // priority does not live on.
    if (escDate.isValid())
        m_inquiry->ESCDATE().SetAsDateTime(data::toTDateTime(escDate));
    else
        m_inquiry->ESCDATE().SetValue(data::nullVariant());
    // An empty ESCUSER, or an ESCCODE of zero or less, leaves the inquiry's own ESCOPER or ESCPRI
    // in place; these two are not cleared as ESCDATE is.
    if (!priority->ESCUSER().AsString().isEmpty())
        m_inquiry->ESCOPER().SetAsString(priority->ESCUSER().AsString());
    if (priority->ESCCODE().AsInteger() > 0)
        m_inquiry->ESCPRI().SetAsInteger(priority->ESCCODE().AsInteger());
    m_inquiry->PRIORITY_ID().SetAsInteger(priority->PRIORITY_ID().AsInteger());
    // Set last, so after a refused accept chosenText still returns what it held before.
    m_chosenText = priority->ESCDESC().AsString();
    return true;
}

} // namespace kv::inquiry
