/*
 * Each file becomes a pool task that is counted in m_pending from write() until done(). A caller
 * of write() sleeps while the count is at its limit, and the waiting methods sleep until it is
 * zero; both are woken by done() through one condition. m_mutex guards the count and the list of
 * failures, which workers fill and a wait empties.
 */
#include "pagewriter.h"

#include <QFile>

namespace kv::status {

PageWriter::PageWriter(int threads, int maxPending) : m_maxPending(maxPending)
{
    m_pool.setMaxThreadCount(std::max(1, threads));
}

// Tasks use the mutex, the condition and the list, which are destroyed before m_pool, so they must
// have finished by then. A failure found here is dropped; call wait() first to learn of it.
PageWriter::~PageWriter()
{
    (void)wait();
}

void PageWriter::write(const QString &path, QByteArray content)
{
    {
        QMutexLocker lock(&m_mutex);
        // The limit must be at least 1, or this loop would not end even with nothing queued.
        while (m_pending >= m_maxPending)
            m_changed.wait(&m_mutex);
        ++m_pending;
    }
    m_pool.start([this, path, content = std::move(content)] {
        QFile file(path);
        QString error;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        else if (file.write(content) != content.size())
            error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        done(path, error);
    });
}

void PageWriter::done(const QString &path, const QString &error)
{
    QMutexLocker lock(&m_mutex);
    if (!error.isEmpty())
        m_failures.append({path, error});
    --m_pending;
    // Callers of write() and of the waits share the condition but test different things, so waking
    // just one could wake the wrong one.
    m_changed.wakeAll();
}

Result<void> PageWriter::wait()
{
    const QList<Failure> failures = waitForFailures();
    if (!failures.isEmpty())
        return makeError(ErrorKind::Io, failures.first().error);
    return {};
}

QList<PageWriter::Failure> PageWriter::waitForFailures()
{
    QMutexLocker lock(&m_mutex);
    while (m_pending > 0)
        m_changed.wait(&m_mutex);
    // The swap leaves the list empty, so the next wait reports only later failures.
    QList<Failure> out;
    out.swap(m_failures);
    return out;
}

} // namespace kv::status
