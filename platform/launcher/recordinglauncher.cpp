/*
 * Appends requests to one list in call order and starts nothing. A pending failure message is used
 * up by the next call of whichever kind, and that call leaves no record.
 */
#include "recordinglauncher.h"

namespace kv::launch {

Result<qint64> RecordingLauncher::startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (!m_failure.isEmpty())
        return makeError(std::exchange(m_failure, QString()));
    m_records.append({LaunchRecord::Kind::Program, program, arguments, workingFolder});
    // The record count serves as the process id: a program started after one document gets 2.
    return qint64(m_records.size());
}

Result<void> RecordingLauncher::openDocument(const QString &path)
{
    if (!m_failure.isEmpty())
        return makeError(std::exchange(m_failure, QString()));
    m_records.append({LaunchRecord::Kind::Document, path, {}, {}});
    return {};
}

Result<void> RecordingLauncher::openUrl(const QUrl &url)
{
    if (!m_failure.isEmpty())
        return makeError(std::exchange(m_failure, QString()));
    m_records.append({LaunchRecord::Kind::Url, url.toString(), {}, {}});
    return {};
}

} // namespace kv::launch
