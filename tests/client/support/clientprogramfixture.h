#pragma once

#include "clientfixture.h"

#include <clientprogram.h>

#include <launcher/recordinglauncher.h>
#include <program/programcontext.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kvtest {

// The test process's widget application, made on first use and never
// destroyed (Qt's database statics are gone before a static application's
// destructor would run).
QApplication &widgetApplication();

// A walk over a demo server of its own on the test's engine (skipped when it
// asks for PostgreSQL and there is none), with a second connection to it
// standing for another workstation. A fixture that prepares more calls
// DemoServerWalk::SetUp() first and stops when it skipped or failed.
class DemoServerWalk : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    // The value a query gives over the second connection; null when it fails.
    QVariant value(const QString &sql, const kv::db::Params &params = {}) const;

    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> second;
};

// A ClientProgram over a demo server whose login dialog is answered with
// `operId` and the demo password (or `password` when given).
struct LoggedInClient {
    LoggedInClient(const DemoServer &server, const QString &operId, QStringList extraArguments = {}, QString password = {});
    kv::registry::IniRegistry registry;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher; // what the client starts is recorded, nothing runs
    std::unique_ptr<kv::program::ProgramContext> context;
    std::unique_ptr<kv::client::ClientProgram> program;
};

// Starts the client and selects inquiry `id` in its current queue; the main
// window, nullptr (with a test failure) when the client does not start or the
// queue does not hold the inquiry.
kv::client::TMainForm *startAtInquiry(LoggedInClient &client, int id);

// Answers the next modal window of type T: once one is in front (looked for
// every 20 ms, for at most `ms`), `answer` runs on it from the event loop that
// window's exec() runs. The flag turns true when it ran.
template <class T>
std::shared_ptr<bool> whenModal(std::function<void(T &)> answer, int ms = 30000)
{
    auto ran = std::make_shared<bool>(false);
    auto *timer = new QTimer(QApplication::instance());
    auto left = std::make_shared<int>(ms / 20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ran, left, answer = std::move(answer)] {
        if (auto *window = dynamic_cast<T *>(QApplication::activeModalWidget()); window && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            answer(*window);
        } else if (--*left <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
    return ran;
}

// The refer tree's user whose name contains `name` (the last such row).
QModelIndex userNamed(const QAbstractItemModel *tree, const QString &name);

// Runs a program to its end while this process's events go on (the client
// under test answers it); returns its exit code, -1 when it did not end
// normally within `ms`. Its standard error goes to `errors` when given.
int runWhileServing(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                    QString *errors = nullptr, int ms = 30000);

} // namespace kvtest
