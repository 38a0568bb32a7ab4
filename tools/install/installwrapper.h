#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kv::registry {
class Registry;
}
namespace kv::launch {
class Launcher;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::install {

// The documents and the program the wrapper carries, by resource name:
// "SERVERINSTALL", "ADMINGUIDEPDF", "QUICKSTARTPDF", "QUICKSTARTRTF",
// "UPGRADEPDF", "UPGRADERTF".
using ResourceSource = std::function<std::optional<QByteArray>(const QString &name)>;

enum class InstallMode { New, Upgrade, Unconditional };
enum class Guide { AdminPdf, QuickStartPdf, QuickStartRtf, UpgradePdf };

struct InstallWrapperSetup {
    const registry::Registry *machine = nullptr; // the machine-wide registry; nullptr: none
    ResourceSource resources;
    std::function<bool()> pdfReaderPresent;      // is a PDF reader registered?
    QUrl readerDownloadPage;
    // Makes the new private folder each extraction writes into.
    std::function<Result<QString>()> makeFolder;
    // The server folder the machine-wide registry names (empty: none yet).
    QString serverFolder;
    // The server installation, run when the resources carry no installation
    // program of their own ("SERVERINSTALL"): KvInstall installs the server
    // layout it lies in (serverinstall.h). False when cancelled or refused.
    std::function<bool()> installServer;
};

// KvInstall without its window: runs the server installation (the layout it
// lies in, or an installation program it carries) and carries the guides; checks the machine for a matching earlier installation, and
// writes the program (or a guide) into a new private folder that only this user
// can enter, from where it is started. No extracted program can be swapped by
// another user between writing and starting it, and a second extraction never
// touches a program the first one started.
class InstallWrapper {
public:
    InstallWrapper(InstallWrapperSetup setup, prompt::Prompter &prompter, launch::Launcher &launcher);

    // Runs the installation program as chosen; false when refused (told to
    // the user). An installation over a known server folder records this
    // release's update-list sequence there first, so that the quick update
    // never applies a list older than the release (common/updaterecord.h).
    bool runInstallation(InstallMode mode);
    // "Next" on the upgrade instructions: runs the installation only with the
    // previous version's key present.
    bool upgradeNext();
    // Writes a guide out and opens it; a PDF only when a reader is present.
    bool openGuide(Guide guide);
    // The rich text shown inside the window.
    QByteArray richText(const QString &resourceName) const;

    // Where the last extraction went.
    const QString &lastExtracted() const { return m_lastExtracted; }

    bool previousVersionInstalled() const;
    bool thisVersionInstalled() const;

private:
    Result<QString> extract(const QString &resource, const QString &fileName, int mode);

    InstallWrapperSetup m_setup;
    prompt::Prompter &m_prompter;
    launch::Launcher &m_launcher;
    QString m_lastExtracted;
};

inline QString installCaption() { return QStringLiteral("Quenlix Kelvaro 5.0 Installation"); }

} // namespace kv::install
