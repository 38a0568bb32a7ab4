#pragma once

#include <services/common/schedulerlink.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <future>
#include <vector>

namespace kvtest::mailin {

inline QCoreApplication *testApp()
{
    static int argc = 1;
    static char name[] = "tst_services_mailin";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

// A scheduler of a server folder that records the log notices it receives.
struct RecordingScheduler {
    std::vector<kv::services::LogNotice> logs;
    kv::services::SchedulerNoticeReceiver receiver{{
        [this](const kv::services::LogNotice &n) { logs.push_back(n); },
        [](const QString &) {},
        [](const QString &) {},
    }};

    // Runs `work` on another thread while this thread takes the notices.
    template <typename F>
    auto serve(F work, int limitMs = 60000)
    {
        auto future = std::async(std::launch::async, std::move(work));
        QElapsedTimer timer;
        timer.start();
        while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return future.get();
    }
};

} // namespace kvtest::mailin
