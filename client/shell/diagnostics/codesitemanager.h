#pragma once

// The structured debug log of the client: off unless "debug.ini" next to the
// program says [control] codesite=1. With remote=1 the lines go to a daily log
// file ("ZOZI32-yyyymmdd.CSL") in the folder `filepath`, or the user's
// documents folder when that is empty ("$(MyDocs)" in `filepath` names the
// documents folder; the folder is made when missing).

#include <QString>

namespace kv::diagnostics {

class TdmCodeSiteManager {
public:
    // Reads <programFolder>/debug.ini; `documentsFolder` stands for "$(MyDocs)".
    TdmCodeSiteManager(const QString &programFolder, const QString &documentsFolder);

    bool loggingEnabled() const { return m_enabled; }
    bool toFile() const { return m_toFile; }
    QString logFolder() const { return m_folder; }
    // The file of today's lines (empty when the log does not go to a file).
    QString logFileName() const;

    // Appends one line (secrets masked); nothing while logging is disabled.
    void send(const QString &line) const;

private:
    bool m_enabled = false;
    bool m_toFile = false;
    QString m_folder;
};

} // namespace kv::diagnostics
