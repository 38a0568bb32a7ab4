#pragma once

// Programs, documents and web pages are started through a ToolLauncher, never
// through a shell: a program gets its arguments as a list. The first three
// operations are those of the system-wide launcher, so that the helpers can
// move onto it; runAndWait is what the quick update needs besides.

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kv::tools {

class ToolLauncher {
public:
    virtual ~ToolLauncher() = default;

    // Starts `program` detached with `arguments`; `workingFolder` empty keeps the current one.
    virtual Result<qint64> startProgram(const QString &program, const QStringList &arguments,
                                        const QString &workingFolder = {}) = 0;
    // Opens a file or folder with the desktop's handler for it.
    virtual Result<void> openDocument(const QString &path) = 0;
    // Opens an address (http, https, mailto) in the desktop's handler.
    virtual Result<void> openUrl(const QUrl &url) = 0;
    // Runs `program` and waits, without a time limit, until it ends; its exit code.
    virtual Result<int> runAndWait(const QString &program, const QStringList &arguments,
                                   const QString &workingFolder) = 0;
};

// QProcess and QDesktopServices.
class DesktopToolLauncher : public ToolLauncher {
public:
    Result<qint64> startProgram(const QString &program, const QStringList &arguments,
                                const QString &workingFolder) override;
    Result<void> openDocument(const QString &path) override;
    Result<void> openUrl(const QUrl &url) override;
    Result<int> runAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
};

// Records what it is asked to start (tests). runAndWait really runs the
// program when `runForReal` is set, so a test can see what it did.
class RecordingToolLauncher : public ToolLauncher {
public:
    struct Started {
        QString what; // "program", "document", "url", "run"
        QString target;
        QStringList arguments;
        QString workingFolder;
    };

    Result<qint64> startProgram(const QString &program, const QStringList &arguments,
                                const QString &workingFolder) override;
    Result<void> openDocument(const QString &path) override;
    Result<void> openUrl(const QUrl &url) override;
    Result<int> runAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder) override;

    bool runForReal = false;
    bool refuse = false; // every start fails
    QList<Started> started;
};

} // namespace kv::tools
