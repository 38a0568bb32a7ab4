#include "pagewriter.h"

#include <QFile>

namespace kv::status {

PageWriter::PageWriter(int threads, int maxPending) : m_maxPending(maxPending)
{
    m_pool.setMaxThreadCount(std::max(1, threads));
}

PageWriter::~PageWriter()
{
    (void)wait();
}

void PageWriter::write(const QString &path, QByteArray content)
{
    {
        QMutexLocker lock(&m_mutex);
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
        done(error);
    });
}

void PageWriter::done(const QString &error)
{
    QMutexLocker lock(&m_mutex);
    if (!error.isEmpty() && m_firstError.isEmpty())
        m_firstError = error;
    --m_pending;
    m_changed.wakeAll();
}

Result<void> PageWriter::wait()
{
    QMutexLocker lock(&m_mutex);
    while (m_pending > 0)
        m_changed.wait(&m_mutex);
    if (!m_firstError.isEmpty()) {
        const QString e = m_firstError;
        m_firstError.clear();
        return makeError(ErrorKind::Io, e);
    }
    return {};
}

} // namespace kv::status
