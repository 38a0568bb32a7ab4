#pragma once

#include <scheduler/schedulercore.h>
#include <scheduler/schedulerdata.h>

#include <db/connection.h>

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kvtest::scheduler {

// A demo server folder (SQLite) and a program folder for the scheduler, with
// a clock the test sets.
class SchedulerFolders {
public:
    SchedulerFolders();
    bool valid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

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
    QStringList launched() const;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<kv::db::Connection> m_db;
    QString m_error;
};

} // namespace kvtest::scheduler
