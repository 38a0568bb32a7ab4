#pragma once

#include <services/common/schedulerlink.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <future>
#include <vector>

// A stand-in scheduler for tests: records every notice it receives.
struct RecordingScheduler {
    std::vector<kv::services::LogNotice> logs;
    std::vector<QString> done;
    std::vector<QString> retries;
    kv::services::SchedulerNoticeReceiver receiver{{
        [this](const kv::services::LogNotice &n) { logs.push_back(n); },
        [this](const QString &id) { done.push_back(id); },
        [this](const QString &id) { retries.push_back(id); },
    }};
};

inline QCoreApplication *testApp()
{
    static int argc = 1;
    static char name[] = "tst_services";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

// Keeps the event loop turning (the listener) until the sender's work is done.
template <typename T>
T serveUntilReady(std::future<T> &future, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}
