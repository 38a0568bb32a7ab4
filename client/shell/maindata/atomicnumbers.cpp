#include "atomicnumbers.h"

#include <filelock/netfilelock.h>
#include <tables/uniqnums.h>

#include <core/exception.h>

#include <thread>

namespace kv::maindata {

AtomicNumbers::AtomicNumbers(db::Connection &connection, std::function<QString()> serverPath, int lockAttempts,
                             std::chrono::milliseconds lockPause)
    : m_connection(connection), m_serverPath(std::move(serverPath)), m_lockAttempts(lockAttempts), m_lockPause(lockPause)
{
}

QString AtomicNumbers::next(const QString &tableName, const QString &fieldName, bool createMissing)
{
    const QString lockPath = m_serverPath() + tableName + QStringLiteral(".lck");
    TFileLock *lock = nullptr;
    for (int attempt = 0; attempt < m_lockAttempts && !lock; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(m_lockPause);
        lock = NetFileLockTry(lockPath).lock;
    }
    if (!lock)
        throw kv::Exception(QStringLiteral("Unable to lock down atomic Number\r\n(") + lockPath + QLatin1Char(')'));
    struct Release {
        TFileLock *lock;
        ~Release() { lock->Release(); }
    } release{lock};
    auto number = tables::drawNumber(m_connection, tableName, fieldName, createMissing);
    if (!number)
        throw kv::Exception(number.error());
    // Whatever was drawn has been stored, so it is handed out even when it is
    // 0 or less (the caller decides what such a number means); only an empty
    // text would be "Error obtaining Unique ID", and a drawn number never is.
    return QString::number(number.value());
}

} // namespace kv::maindata
