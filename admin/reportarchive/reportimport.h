#pragma once

// KvReportImport without its window: the command line, loading an archive,
// the list of reports to choose from and installing the chosen ones into the
// catalogue and the reports folder.
//
// Entry names of an archive come from outside: only the part after the last
// "\" or "/" is ever used, and only a usable file name becomes a file, always
// inside the server folder's reports folder. Two different files that an
// archive names alike make it invalid (which one was meant cannot be told).

#include <core/result.h>

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv::reportarchive {

struct ImportSwitches {
    QString archive;        // the first argument that is not a switch
    bool replace = false;   // "R"
    bool automatic = false; // "A": no stop at the confirmation, the window closes at the end
};
// Switches start with "/", "-" or "\" and may be written in any case.
ImportSwitches readImportCommandLine(const QStringList &arguments);

struct ImportItem {
    bool heading = false;
    QString text;
    QDomElement report; // the archive's report element; null for a heading
    bool checked = true;
};

class ReportImporter {
public:
    // `serverDir` empty: no server folder is known.
    explicit ReportImporter(QString serverDir);

    // The server folder and its reports folder (made when missing); the error
    // is the message to show before closing.
    [[nodiscard]] Result<void> open();
    // Reads an archive; the error is the message to show (the page stays).
    [[nodiscard]] Result<void> load(const QString &path);
    QList<ImportItem> &items() { return m_items; }
    // The file-name part of each entry and its bytes (ARCHIVE.XML aside).
    const QHash<QString, QByteArray> &reportFiles() const { return m_files; }
    bool replace = false;

    // Installs the checked reports. `progress` sees "Processing <name>" before
    // each. The result lines on success; an error stops the installation and
    // leaves the catalogue unwritten (files already written stay).
    [[nodiscard]] Result<QStringList> install(const std::function<void(const QString &, int done, int total)> &progress = {});

    QString reportsFolder() const;

private:
    [[nodiscard]] Result<void> writeLayout(const QDomElement &report) const;

    QString m_serverDir;
    QDomDocument m_archive;
    QHash<QString, QByteArray> m_files;
    QList<ImportItem> m_items;
};

} // namespace kv::reportarchive
