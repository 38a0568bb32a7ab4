#pragma once

// What a workstation reads again and again and that changes seldom: the
// configuration look-ups behind every inquiry window (categories, products,
// priorities, the view tabs' field mappings, departments, default list
// values). A value read is kept for a while (the refresh age) and then read
// again, so a team's workstations do not ask the shared server the same
// questions on every open and save, and a change an administrator makes is
// seen within that age. An age of 0 keeps nothing (every look-up reads).
//
// Values are kept by a key the caller chooses ("categories", "products:7");
// one cache serves every window of one workstation. Main thread only.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <any>
#include <functional>

namespace kv::inquiry {

class LookupCache {
public:
    using Clock = std::function<QDateTime()>;
    explicit LookupCache(int refreshSeconds = 0, Clock clock = {});

    int refreshSeconds() const { return m_refreshSeconds; }

    // The value kept under `key` while younger than the refresh age, else
    // what `read` gives now (kept from then on). A `read` that throws keeps nothing.
    template <typename T>
    T get(const QString &key, const std::function<T()> &read)
    {
        if (m_refreshSeconds > 0) {
            auto found = m_entries.constFind(key);
            if (found != m_entries.constEnd() && found->readAt.secsTo(now()) < m_refreshSeconds) {
                if (const T *value = std::any_cast<T>(&found->value))
                    return *value;
            }
        }
        T value = read();
        if (m_refreshSeconds > 0)
            m_entries.insert(key, Entry{now(), value});
        return value;
    }

    // Forgets every value (a change this workstation made, a refresh asked for).
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        QDateTime readAt;
        std::any value;
    };
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    int m_refreshSeconds;
    Clock m_clock;
    QHash<QString, Entry> m_entries;
};

} // namespace kv::inquiry
