/*
 * Turns stored numbers into text, issue types by table index and timeline events by a switch.
 */
#include "recordcodes.h"

namespace kv::tables {

QString issueTypeName(int issueType)
{
    static const char *const names[] = {"Bug / Defect", "Wish", "Documentation", "Information", "Other / Unknown"};
    // The bound 5 is the length of names and must grow with it.
    return issueType >= 0 && issueType < 5 ? QString::fromLatin1(names[issueType]) : QString();
}

QString timelineEventText(TimelineEvent event)
{
    switch (event) {
    case TimelineEvent::Reopened: return QStringLiteral("[Reopened by %s]");
    case TimelineEvent::Priority: return QStringLiteral("[Priority = %s]");
    case TimelineEvent::Finished: return QStringLiteral("[Finished by %s]");
    case TimelineEvent::Referred: return QStringLiteral("[Referred to %s]");
    case TimelineEvent::Escalated: return QStringLiteral("[Escalated to %s]");
    case TimelineEvent::Taken: return QStringLiteral("[Taken by %s]");
    }
    // Reached when a number cast to TimelineEvent matches no case, such as 0 or 7.
    return QString();
}

} // namespace kv::tables
