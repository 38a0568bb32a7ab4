#pragma once

#include "clientfixture.h"

#include <clientprogram.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QApplication>
#include <QProcessEnvironment>

#include <memory>

namespace kvtest {

// The test process's widget application, made on first use and never
// destroyed (Qt's database statics are gone before a static application's
// destructor would run).
QApplication &widgetApplication();

// A ClientProgram over a demo server whose login dialog is answered with
// `operId` and the demo password.
struct LoggedInClient {
    LoggedInClient(const DemoServer &server, const QString &operId, QStringList extraArguments = {});
    kv::registry::IniRegistry registry;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher; // what the client starts is recorded, nothing runs
    std::unique_ptr<kv::client::ClientProgram> program;
};

// Runs a program to its end while this process's events go on (the client
// under test answers it); returns its exit code, -1 when it did not end
// normally within `ms`. Its standard error goes to `errors` when given.
int runWhileServing(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                    QString *errors = nullptr, int ms = 30000);

} // namespace kvtest
