#pragma once

#include <QString>
#include <QStringList>

namespace kv::prompt {
class Prompter;
}

namespace kv::install {

// The list of the server component's files that the installed layout carries
// beside KvInstall (one path a line, relative to the server folder); written
// by `cmake --install --component server`.
inline QString serverFileListName() { return QStringLiteral("Installers/KvInstall.files"); }
inline QString defaultServerFolder() { return QStringLiteral("/srv/kelvaro"); }

struct ServerInstallSetup {
    QString layoutFolder;        // the installed server layout KvInstall lies in
    QString machineRegistryFile; // where ServerDir is recorded
    QString suggestedFolder;     // the folder offered first (empty: /srv/kelvaro)
};

// The server installation: copies the server component's files of the layout
// (by its file list; never the databases, settings or other state a server
// folder gathers) into the server folder the user names, then records that
// folder as ServerDir in the machine-wide registry and tells the next step.
// An existing file is replaced only when the user agrees; links (in the
// layout or in the target) are refused; each file is written under a
// temporary name and renamed, so none is ever left half-written.
class ServerInstaller {
public:
    ServerInstaller(ServerInstallSetup setup, prompt::Prompter &prompter);

    // False when cancelled or refused (told to the user).
    bool run();

    // What the last run copied and kept, relative to the server folder.
    const QStringList &copied() const { return m_copied; }
    const QStringList &kept() const { return m_kept; }
    const QString &serverFolder() const { return m_target; }

private:
    bool fail(const QString &text);

    ServerInstallSetup m_setup;
    prompt::Prompter &m_prompter;
    QStringList m_copied;
    QStringList m_kept;
    QString m_target;
};

} // namespace kv::install
