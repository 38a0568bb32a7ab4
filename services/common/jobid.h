#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace kv::services {

// A job identifier: the local time of the job's creation as "YYMMDDHHNNSSZZZ"
// (15 digits). It names the job file and is the one argument of the job's script.
QString formatJobId(const QDateTime &local);
bool isValidJobId(const QString &text);

// Hands out job identifiers that are unique: an identifier equal to or before
// the last one handed out (two jobs in one millisecond, or the clock set back)
// moves on by one millisecond, as does one whose job file (".JOB" or ".NEW")
// already lies in the job queue folder.
class JobIdGenerator {
public:
    using Clock = std::function<QDateTime()>;
    explicit JobIdGenerator(QString jobQueueDir, Clock clock = &QDateTime::currentDateTime);
    QString next();

private:
    bool taken(const QString &id) const;

    QString m_queueDir;
    Clock m_clock;
    QDateTime m_last;
};

} // namespace kv::services
