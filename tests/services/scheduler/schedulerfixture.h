#pragma once

#include <scheduler/schedulercore.h>
#include <scheduler/schedulerdata.h>

#include <db/connection.h>

#include <dbfixture.h>

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kvtest::scheduler {

// A demo server folder and a program folder for the scheduler, with a clock
// the test sets. The server folder's data link names a new SQLite database,
// or a new PostgreSQL database on the KV_TEST_PG server.
class SchedulerFolders {
public:
    explicit SchedulerFolders(kvtest::Engine engine = kvtest::Engine::SQLite);
    bool valid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    // PostgreSQL asked for without KV_TEST_PG: nothing was made (tests skip).
    bool unavailable() const { return m_unavailable; }

    QString serverDir() const { return m_dir.filePath(QStringLiteral("server")) + QLatin1Char('/'); }
    QString programDir() const { return m_dir.filePath(QStringLiteral("program")) + QLatin1Char('/'); }
    QString outbox() const { return serverDir() + QStringLiteral("PostOfficeBoxes/Out/"); }
    QString jobQueue() const { return serverDir() + QStringLiteral("JOBQUEUE/"); }
    std::shared_ptr<kv::db::Connection> database() const { return m_db; }

    // Writes (replaces) a GlobalSettings row; removes it when text is null.
    void setGroup(const QString &group, const QString &text);
    void removeGroup(const QString &group);

    QDateTime now;
    kv::scheduler::Clock clock() { return [this] { return now; }; }
    kv::scheduler::TMainData::Options options();

    // Replaces the job scripts with ones that record "<script> <id>" in
    // program/launched.txt and tell nothing to the scheduler.
    void installRecordingScripts();
    // The script of the kind records a moment later than the others: two
    // jobs started by one tick then record in the other order, as they do
    // on a busy machine.
    void recordLater(kv::services::JobKind kind);
    // The script of the kind records and ends only after release() (or, so
    // that a failed test leaves no process behind, after half a minute).
    void holdUntilReleased(kv::services::JobKind kind);
    void release();
    QStringList launched() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kvtest::TestDatabase> m_pg;
    std::shared_ptr<kv::db::Connection> m_db;
    QString m_error;
    bool m_unavailable = false;
};

} // namespace kvtest::scheduler
