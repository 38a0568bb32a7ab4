/*
 * Makes job identifiers from local time and checks text that claims to be one. The generator
 * starts from its clock, moves past the last identifier it gave, then steps on by a millisecond
 * until the queue folder holds no file of that name.
 */
#include "jobid.h"

#include <fs/fileresolver.h>

namespace kv::services {

QString formatJobId(const QDateTime &local) { return local.toString(QStringLiteral("yyMMddHHmmsszzz")); }

bool isValidJobId(const QString &text)
{
    if (text.size() != 15)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

JobIdGenerator::JobIdGenerator(QString jobQueueDir, Clock clock)
    : m_queueDir(std::move(jobQueueDir)), m_clock(std::move(clock))
{
}

bool JobIdGenerator::taken(const QString &id) const
{
    if (m_queueDir.isEmpty())
        return false;
    const auto &resolver = fs::defaultFileResolver();
    return resolver.find(m_queueDir, id + QStringLiteral(".JOB")).has_value()
           || resolver.find(m_queueDir, id + QStringLiteral(".NEW")).has_value();
}

QString JobIdGenerator::next()
{
    QDateTime candidate = m_clock().toLocalTime();
    // m_last is invalid until the first call; after that, two calls at .500 give .500 and .501.
    if (m_last.isValid() && candidate <= m_last)
        candidate = m_last.addMSecs(1);
    while (taken(formatJobId(candidate)))
        candidate = candidate.addMSecs(1);
    m_last = candidate;
    return formatJobId(candidate);
}

} // namespace kv::services
