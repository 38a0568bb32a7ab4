#pragma once

// An installation made as the README makes one: the build's server and
// workstation components installed with cmake --install under a staging
// folder (DESTDIR), a demo database created by the installed KvNewDatabase
// in the installed server folder, and the machine-wide registry naming both
// folders. Programs are started from there on Qt's offscreen platform with a
// window transcript (KV_WINDOW_TRANSCRIPT): every window and box they show is
// a line "<kind>\t<class or caption>\t<title or text>".

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kvtest {

struct ProgramRun {
    QStringList transcript; // the lines, in the order shown
    QString output;         // standard output and error
    bool finished = false;  // ended by itself (else it was stopped)
    int exitCode = -1;
    bool crashed = false;
};

class Installation {
public:
    // Installs and sets up; `error` receives what failed (empty: all went well).
    static std::unique_ptr<Installation> make(QString *error);

    QString serverFolder() const { return m_server; }
    QString workstationFolder() const { return m_workstation; }
    QString root() const { return m_dir.path(); }
    QString adminPassword() const { return QStringLiteral("Demo-Admin-5"); }
    QProcessEnvironment environment() const;

    // Starts `program` (a path below the installation) and waits until a
    // transcript line contains `until` (empty: only until it ends) or it
    // ends, at most `seconds`; a program still running then is stopped, with
    // every program it started from the installation.
    ProgramRun run(const QString &program, const QStringList &arguments, const QString &until, int seconds = 30) const;

    // Ends every process whose program lies below the installation.
    void stopInstalledPrograms() const;

private:
    Installation() = default;
    QTemporaryDir m_dir;
    QString m_server;
    QString m_workstation;
};

} // namespace kvtest
