#pragma once

#include <QString>
#include <QStringList>

namespace kv::scheduler {

// The jobs started and not yet reported done, in the order of starting;
// an id added twice is listed twice.
class RunningJobs {
public:
    void add(const QString &jobId) { m_ids.append(jobId); }
    // Removes the first entry equal to `jobId` (any letter case); nothing when absent.
    void clear(const QString &jobId);
    int count() const { return int(m_ids.size()); }
    const QStringList &ids() const { return m_ids; }

private:
    QStringList m_ids;
};

} // namespace kv::scheduler
