#pragma once

#include <core/result.h>
#include <serverfolder/serverfolder.h>

#include <QString>

#include <memory>

namespace kv {
class TConfigureKelvaroSettings;
}
namespace kv::db {
class Connection;
}
namespace kv::launch {
class Launcher;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::registry {
class Registry;
}

namespace kv::program {

// The data link of an installation, relative to its server folder, in the
// spelling a writer uses.
QString dataLinkRelativePath();
// The server folder's data link, found without regard to case. An error of
// kind NotFound names the path that was looked for, in the words the
// connection uses for a missing file.
Result<QString> findDataLink(const ServerFolder &folder);

// What one program builds once at its start: the registry stand-in, the
// server folder read from it (with the registry's path rules), the data link
// found in that folder, the connection opened from it (carrying its SQL
// dialect), the settings store over that connection, the launcher and the
// prompter. A `main` parses its arguments, builds one context and hands its
// parts to what it composes; nothing downstream reads the registry, the
// server folder or the data link again.
//
// The server folder is read when the context is made; the connection is
// opened on first use and then shared. The prompter belongs to the caller
// (a widget program parents its message boxes to its main window); a console
// program makes its context without one, and its messages go to the standard
// error stream, questions taking their escape answer.
class ProgramContext {
public:
    // Over the user's registry stand-in.
    ProgramContext(QString title, prompt::Prompter &prompter);
    // The same for a console program.
    explicit ProgramContext(QString title);
    // Over a registry the program chose (the machine-wide file of the tools
    // that must not follow a user's own settings). `registry` may be null when
    // none can be trusted; `why` then tells the reason.
    ProgramContext(QString title, prompt::Prompter &prompter, std::unique_ptr<registry::Registry> registry,
                   QString why = {});
    // Over parts the caller keeps (a host that composes a program inside its
    // own process, such as a test of the real program, and watches them).
    ProgramContext(QString title, prompt::Prompter &prompter, registry::Registry &registry, launch::Launcher &launcher);
    ~ProgramContext();
    ProgramContext(const ProgramContext &) = delete;
    ProgramContext &operator=(const ProgramContext &) = delete;

    const QString &title() const { return m_title; }
    // Null only when the program's chosen registry could not be opened.
    registry::Registry *registry() const { return m_registry; }
    // Why the chosen registry could not be opened; empty when it was.
    const QString &registryProblem() const { return m_registryProblem; }

    const Result<ServerFolder> &serverFolder() const { return m_serverFolder; }
    // The server folder's path; empty when none is known.
    QString serverPath() const;
    Result<QString> dataLink() const;
    // The database of the data link, opened on the first call.
    Result<std::shared_ptr<db::Connection>> connection();
    // The settings store over connection(), made on the first call.
    Result<TConfigureKelvaroSettings *> settings();

    launch::Launcher &launcher() { return *m_launcher; }
    // Replaces the desktop launcher (tests hand a recording one).
    void setLauncher(std::unique_ptr<launch::Launcher> launcher);
    prompt::Prompter &prompter() { return *m_prompter; }

    // Shows `message` as an error under the program's title; returns 1, the
    // exit code of a program that could not start.
    int fail(const QString &message);

private:
    // `prompter` null: the console's.
    ProgramContext(QString title, prompt::Prompter *prompter, std::unique_ptr<registry::Registry> registry, QString why);

    QString m_title;
    std::unique_ptr<prompt::Prompter> m_consolePrompter;
    prompt::Prompter *m_prompter;
    std::unique_ptr<registry::Registry> m_ownedRegistry;
    registry::Registry *m_registry;
    QString m_registryProblem;
    Result<ServerFolder> m_serverFolder;
    std::shared_ptr<db::Connection> m_connection;
    std::unique_ptr<TConfigureKelvaroSettings> m_settings;
    std::unique_ptr<launch::Launcher> m_ownedLauncher;
    launch::Launcher *m_launcher;
};

} // namespace kv::program
