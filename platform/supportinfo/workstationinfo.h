#pragma once

// The workstation as a support report describes it.

#include <QDateTime>
#include <QString>

namespace kv {

struct WorkstationInfo {
    QString operatingSystem;
    quint64 physicalRam = 0; // bytes
    quint64 logicalRam = 0;  // bytes: memory and swap
    QString computerName;
    QString computerUser;
    QString biosName;
    QString biosCopyright;
    QDateTime biosDate;

    // This workstation, as far as the system tells.
    static WorkstationInfo current();
};

} // namespace kv
