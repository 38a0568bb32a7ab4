#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::cmlinks {

// Messages the link client shows the user and the one program it starts.
// A small stand-in for the program-wide prompter and launcher: the client
// passes adapters over those, tests pass recorders, and nothing here ever
// opens a dialog by itself.
class LinkPrompter {
public:
    virtual ~LinkPrompter() = default;
    // A warning with an OK button.
    virtual void warning(const QString &text) = 0;
    // An error with an OK button.
    virtual void error(const QString &text) = 0;
};

class LinkLauncher {
public:
    virtual ~LinkLauncher() = default;
    // Starts `program` with `arguments` (never through a shell).
    virtual Result<void> startProgram(const QString &program, const QStringList &arguments) = 0;
};

} // namespace kv::cmlinks
