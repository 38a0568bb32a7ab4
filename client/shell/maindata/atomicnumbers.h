#pragma once

// Atomic numbers: the next number of a counter of UNIQNUMS (inquiry numbers,
// known issues, returns, hot tips), serialised between workstations by the
// lock file <server folder>/<table>.lck that every program drawing from the
// table takes first.

#include <QString>

#include <chrono>
#include <functional>

namespace kv::db {
class Connection;
}

namespace kv::maindata {

class AtomicNumbers {
public:
    // `serverPath` gives the server folder with its trailing separator.
    AtomicNumbers(db::Connection &connection, std::function<QString()> serverPath, int lockAttempts = 150,
                  std::chrono::milliseconds lockPause = std::chrono::milliseconds(100));

    // The next number as decimal text. Raises when the lock is not obtained
    // within the attempts ("Unable to lock down atomic Number"), when the
    // counter is missing and may not be created, or on a database failure;
    // the counter is then unchanged.
    QString next(const QString &tableName, const QString &fieldName, bool createMissing);

private:
    db::Connection &m_connection;
    std::function<QString()> m_serverPath;
    int m_lockAttempts;
    std::chrono::milliseconds m_lockPause;
};

} // namespace kv::maindata
