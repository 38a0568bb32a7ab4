#pragma once
// The publishing run of the creation window: settings written, the page
// folder emptied on request, fixed files and tagged attachments copied, one
// page per tagged tip found, then the search pages and the two indexes. Every
// page is written under a temporary name and renamed into place.
#include "publishsettings.h"

#include <core/result.h>
#include <prompter/prompter.h>

#include <QString>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::tippublisher {

struct PublishSummary {
    int tipCount = 0;        // lines of HotTips.txt
    int attachmentCount = 0; // lines of HTAttach.txt
    int pagesWritten = 0;    // tip pages actually written
    QString pageFolder;
    QString attachFolder;
    // The four paragraphs of the summary window.
    QString text() const;
};

class PublishRun {
public:
    // status text ("Progress: ..."), position and maximum of the bar.
    using Progress = std::function<void(const QString &status, int value, int maximum)>;

    PublishRun(std::shared_ptr<db::Connection> connection, QString programFolder, QString serverFolder,
               prompt::Prompter &prompter, Progress progress = {});
    // Maps a stored attachment path (possibly Windows-style) to a local file.
    void setPathMapper(std::function<QString(const QString &)> mapper) { m_mapPath = std::move(mapper); }

    Result<PublishSummary> run(const PublishSettings &settings);

    // The link prefix of attachments: the typed link with "Specify", else
    // the way from the page folder to the attachment folder.
    static QString linkPrefix(const PublishSettings &settings);
    // Whether emptying `folder` is allowed at all (never the server folder,
    // one of its parents, the program folder or the file system root).
    bool mayEmpty(const QString &folder) const;

private:
    void progress(const QString &status, int value = -1, int maximum = -1);
    Result<QString> readProgramFile(const QString &relative) const;

    std::shared_ptr<db::Connection> m_connection;
    QString m_programFolder;
    QString m_serverFolder;
    prompt::Prompter &m_prompter;
    Progress m_progress;
    std::function<QString(const QString &)> m_mapPath;
};

} // namespace kv::tippublisher
