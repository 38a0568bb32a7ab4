/*
 * Keeps the last refresh's sorted INQNOs and reports whether the next list holds one they lacked,
 * so a removal or a new order alone gives false.
 */
#include "queuealerts.h"

namespace kv::queues {

bool QueueAlertTracker::update(QStringList current)
{
    current.sort();
    bool changed = false;
    const bool initial = m_previous.size() == 1 && m_previous.first() == initialMarker();
    if (!initial && m_previous.join(QStringLiteral("\r\n")).compare(current.join(QStringLiteral("\r\n")), Qt::CaseInsensitive) != 0) {
        for (const QString &inqNo : current) {
            if (!m_previous.contains(inqNo))
                changed = true;
        }
    }
    m_previous = std::move(current);
    return changed;
}

} // namespace kv::queues
