#pragma once

// The queue's alert rows between refreshes: the INQNOs of the rows whose
// SYSFLAG has the referred bit (0x8000). A row that gains the bit between two
// refreshes asks for the queue-change sound; the first refresh never does.

#include <QStringList>

namespace kv::queues {

inline constexpr int kReferredFlag = 0x8000;

class QueueAlertTracker {
public:
    // Takes this refresh's alert INQNOs; true when one of them is new since
    // the previous refresh (never on the first).
    bool update(QStringList current);
    const QStringList &previous() const { return m_previous; }
    static QString initialMarker() { return QStringLiteral("INITIAL"); }

private:
    QStringList m_previous{initialMarker()};
};

} // namespace kv::queues
