/*
 * Builds a throwaway server folder, database and program folder for scheduler tests, and puts
 * shell scripts in place of the real jobs. The constructor does the setup and leaves the first
 * failure in the error text, so check valid() before touching the database. Scripts and test talk
 * through files in the program folder: jobs append lines to launched.txt, and the presence of a
 * file named release lets held jobs finish.
 */
#include "schedulerfixture.h"

#include <services/common/jobscripts.h>
#include <services/common/maindata.h>
#include <demofolder.h>

#include <QDir>

namespace kvtest::scheduler {

SchedulerFolders::SchedulerFolders(kvtest::Engine engine) : now(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 0)))
{
    // This case sets both the flag and the error, so valid() is false here too.
    if (engine == kvtest::Engine::PostgreSQL && qEnvironmentVariableIsEmpty("KV_TEST_PG")) {
        m_unavailable = true;
        m_error = QStringLiteral("KV_TEST_PG is not set");
        return;
    }
    kv::newdb::DemoServerOptions o;
    o.folder = m_dir.filePath(QStringLiteral("server"));
    o.database.supervisorPassword = QStringLiteral("secret-for-tests");
    auto udl = kvtest::createDemoServerOn(engine, o, m_pg);
    if (!udl) {
        m_error = udl.error();
        return;
    }
    QDir().mkpath(programDir());
    auto db = kv::db::Connection::openUdl(udl.value());
    if (!db) {
        m_error = db.error();
        return;
    }
    m_db = db.value();
}

void SchedulerFolders::removeGroup(const QString &group)
{
    (void)m_db->execute(QStringLiteral("DELETE FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"),
                        {{QStringLiteral(":k"), group}});
}

void SchedulerFolders::setGroup(const QString &group, const QString &text)
{
    // The delete matches the key in any letter case, so "abc" is replaced by "ABC" instead of
    // standing beside it.
    removeGroup(group);
    (void)m_db->insert(QStringLiteral("GlobalSettings"), QStringLiteral("GlobalSettings_ID"),
                       {{QStringLiteral("DATAKEY"), group}, {QStringLiteral("DATA"), text}});
}

kv::scheduler::TMainData::Options SchedulerFolders::options()
{
    kv::scheduler::TMainData::Options o;
    o.serverFolder = kv::ServerFolder::fromStored(serverDir());
    o.programDir = programDir();
    // The clock reads this object's "now" at each call, so the fixture must outlive whatever uses
    // these options.
    o.clock = clock();
    o.computerName = QStringLiteral("TESTPC");
    return o;
}

void SchedulerFolders::installRecordingScripts()
{
    using kv::services::JobKind;
    const QString jobs = kv::services::jobsFolder(programDir());
    QDir().mkpath(jobs);
    for (JobKind kind : {JobKind::Retrieve, JobKind::Send, JobKind::Escalation, JobKind::Publish}) {
        const QString name = kv::services::jobScriptName(kind);
        QFile f(jobs + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("#!/bin/sh\necho \"" + name.toUtf8() + " $1\" >> ../launched.txt\n");
        f.close();
    }
}

// Call after installRecordingScripts(), which creates the folder; opening a file does not.
void SchedulerFolders::recordLater(kv::services::JobKind kind)
{
    const QString name = kv::services::jobScriptName(kind);
    QFile f(kv::services::jobsFolder(programDir()) + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\nsleep 0.5\necho \"" + name.toUtf8() + " $1\" >> ../launched.txt\n");
}

void SchedulerFolders::holdUntilReleased(kv::services::JobKind kind)
{
    const QString name = kv::services::jobScriptName(kind);
    QFile f(kv::services::jobsFolder(programDir()) + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The limit is 600 waits of 0.05 s, about 30 s; the job still records after it.
    f.write("#!/bin/sh\ni=0\nwhile [ ! -e ../release ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
            "echo \"" + name.toUtf8() + " $1\" >> ../launched.txt\n");
}

void SchedulerFolders::release()
{
    // Nothing here deletes this file, so later holds in the same fixture pass straight through.
    QFile f(programDir() + QStringLiteral("release"));
    f.open(QIODevice::WriteOnly);
}

QStringList SchedulerFolders::launched() const
{
    QFile f(programDir() + QStringLiteral("launched.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the piece after the last newline: "a\nb\n" gives two entries.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace kvtest::scheduler
