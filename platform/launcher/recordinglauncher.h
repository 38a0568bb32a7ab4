#pragma once

// A launcher for tests: records what would have been started and starts
// nothing. A test may make the next start fail.

#include "launcher.h"

#include <QList>

namespace kv::launch {

struct LaunchRecord {
    enum class Kind { Program, Document, Url };
    Kind kind = Kind::Program;
    QString target; // program, file path or address
    QStringList arguments;
    QString workingFolder;
};

class RecordingLauncher : public Launcher {
public:
    Result<qint64> startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
    Result<void> openDocument(const QString &path) override;
    Result<void> openUrl(const QUrl &url) override;

    // The next call fails with this message (once).
    void failNext(const QString &message) { m_failure = message; }
    const QList<LaunchRecord> &records() const { return m_records; }

private:
    QString m_failure;
    QList<LaunchRecord> m_records;
};

} // namespace kv::launch
