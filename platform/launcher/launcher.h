#pragma once

// Programs, documents and web pages are started through a Launcher, never
// through a shell: a program gets its arguments as a list, so no text typed by
// a user or read from a file is ever parsed as a command. Windows and rules
// receive the launcher from their program's composition root; tests hand them
// a RecordingLauncher.

#include <core/result.h>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kv::launch {

class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts `program` detached with `arguments`; `workingFolder` empty keeps
    // the current one. Fails when the program cannot be started.
    virtual Result<qint64> startProgram(const QString &program, const QStringList &arguments,
                                        const QString &workingFolder = {}) = 0;
    // Opens a file with the desktop's handler for its type.
    virtual Result<void> openDocument(const QString &path) = 0;
    // Opens an address (http, https, mailto) in the desktop's handler.
    virtual Result<void> openUrl(const QUrl &url) = 0;
};

// QProcess::startDetached and QDesktopServices.
class DesktopLauncher : public Launcher {
public:
    Result<qint64> startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
    Result<void> openDocument(const QString &path) override;
    Result<void> openUrl(const QUrl &url) override;
};

} // namespace kv::launch
