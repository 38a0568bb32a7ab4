#pragma once

#include <core/productversion.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::registry {
class Registry;
}
namespace kv::launch {
class Launcher;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::start {

struct ClientLoaderSetup {
    const registry::Registry *machine = nullptr; // the machine-wide registry; nullptr: none
    QString localFolder;                         // the loader's own folder
    QStringList clientArguments;                 // handed to the client unchanged
    std::function<void(int ms)> pause;           // keeps the splash up
};

// KvStart without its window: finds the server folder, brings the local client
// and its connection file up to date from it, and starts the local client with
// the loader's own arguments. Every question and error goes through the
// prompter; programs start through the launcher.
class ClientLoader {
public:
    ClientLoader(ClientLoaderSetup setup, prompt::Prompter &prompter, launch::Launcher &launcher);

    // Runs every step; true when the client was started. `setCaption` receives
    // the splash window's caption once the local client's version is known.
    bool run(const std::function<void(const QString &)> &setCaption = {});

    const QString &serverFolder() const { return m_server; }

private:
    bool fatal(const QString &detail);
    bool checkConnectivity();

    ClientLoaderSetup m_setup;
    prompt::Prompter &m_prompter;
    launch::Launcher &m_launcher;
    QString m_server;
};

inline QString loaderCaption() { return QStringLiteral("Quenlix Kelvaro %1 Launcher").arg(product::shortVersion()); }
// What the loader's own version resource said in its "comments" entry.
inline QString loaderComments() { return QString(); }

} // namespace kv::start
