#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::services;

// A job program killed while it writes its results leaves a job file that
// still holds every key of the scheduler and, for each result, either the
// old state or the new one.
TEST(JobFileKill, KilledWriterNeverTearsTheJobFile)
{
    QTemporaryDir dir;
    JobFileBuilder builder(dir.path(), QStringLiteral("260102100000005"));
    builder.setJobInfo(jobkeys::EmailSend, QDateTime::currentDateTime());
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("MESSAGE%1").arg(i, 4, 10, QLatin1Char('0'));
    builder.setMessageList(names);
    auto path = builder.finish();
    ASSERT_TRUE(path.ok());

    std::mt19937 rng(7);
    int sawWrites = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            JobFile job(*path);
            for (int i = 0;; i = (i + 1) % 200) {
                (void)job.markSent(names[i]);
                (void)job.ini().writeString(QStringLiteral("progress"), QStringLiteral("last"), names[i]);
            }
        }
        usleep(5000 + rng() % 25000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        JobFile job(*path);
        ASSERT_EQ(job.type(), QStringLiteral("emailsend")) << "round " << round;
        ASSERT_EQ(job.messageCount(), 200) << "round " << round;
        ASSERT_EQ(job.listedMessages().size(), 200) << "round " << round;
        for (const QString &key : job.ini().readSection(QStringLiteral("status")))
            ASSERT_EQ(job.ini().readString(QStringLiteral("status"), key, {}), QStringLiteral("SENT"));
        sawWrites += job.ini().readSection(QStringLiteral("status")).isEmpty() ? 0 : 1;
    }
    EXPECT_GT(sawWrites, 0); // the children did get to write
}
