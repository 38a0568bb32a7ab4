#pragma once

// A new database of this version on either engine, the supervisor's ids, and
// a folder with real files to launch.

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>

#include <dbfixture.h>

namespace kvtest {

class LaunchTest : public DbTest {
protected:
    void SetUp() override;

    // A file in the test's folder, made executable when asked.
    QString makeFile(const QString &name, bool executable = false);
    std::optional<QString> globalData(const QString &key);
    std::optional<QString> userData(const QString &key, int usersId);

    int adminId = 0;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
};

} // namespace kvtest
