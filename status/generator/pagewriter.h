#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

namespace kv::status {

// Writes the site's files on a few worker threads. Creating tens of thousands
// of small files is dominated by the file system's latency per file, which
// overlaps well; rendering stays on the caller's thread. Each file is written
// whole (truncated first); wait() returns once every queued file is written,
// with the first failure if any. The number of files waiting is bounded, so
// memory stays small whatever the site's size.
class PageWriter {
public:
    explicit PageWriter(int threads = 8, int maxPending = 512);
    ~PageWriter();
    PageWriter(const PageWriter &) = delete;
    PageWriter &operator=(const PageWriter &) = delete;

    void write(const QString &path, QByteArray content);
    Result<void> wait();
    // Waits like wait() and hands over every failure since the last wait:
    // the paths that could not be written and their messages.
    struct Failure {
        QString path;
        QString error;
    };
    QList<Failure> waitForFailures();

private:
    void done(const QString &path, const QString &error);

    QThreadPool m_pool;
    QMutex m_mutex;
    QWaitCondition m_changed;
    int m_pending = 0;
    int m_maxPending;
    QList<Failure> m_failures;
};

} // namespace kv::status
