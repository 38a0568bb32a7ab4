/*
 * Removes one entry at most per call, so an id listed twice needs two.
 */
#include "runningjobs.h"

namespace kv::scheduler {

void RunningJobs::clear(const QString &jobId)
{
    for (qsizetype i = 0; i < m_ids.size(); ++i)
        if (m_ids[i].compare(jobId, Qt::CaseInsensitive) == 0) {
            m_ids.removeAt(i);
            return;
        }
}

} // namespace kv::scheduler
