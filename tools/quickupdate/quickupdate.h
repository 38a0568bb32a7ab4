#pragma once

#include "downloader.h"
#include "updatelist.h"

#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>


namespace kv::quickupdate {


// One file to fetch: the four fields of a planned line, and what checks it.
struct PlannedFile {
    QUrl address;
    QString target;   // group folder + file name
    QString backup;   // empty when there was no file to back up
    double date = 0;  // the listed date of a "filedate" item; 0: no stamping
    QString itemKey;
    QString version;  // the listed version of a "version" item
    QByteArray signature;
};

// Runs one command of the update list and waits until it ends: a program and
// its argument list, never a shell.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // The exit code.
    virtual Result<int> run(const QString &program, const QStringList &arguments, const QString &workingFolder) = 0;
};

// The launcher's start-and-wait, without a time limit; the command's output
// goes to this program's own, and a crash is an error.
class ProcessCommandRunner : public CommandRunner {
public:
    Result<int> run(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
};

struct QuickUpdateSetup {
    QString serverFolder;   // with a trailing '/'
    QUrl baseAddress;       // ends in "/support/kv50/QuickUpdate/"
    std::optional<PublisherKey> publisherKey;
    QString workFolder;     // a private folder for the list and the downloads
    std::function<QDateTime()> clock;
};

// KvQuickUpdate without its window: fetches the signed update list, refuses
// it unless it carries a sequence number ([system] SEQUENCE, inside the
// signed part) at least as high as the one recorded in the server folder
// (common/updaterecord.h; the same number is the list installed last), plans
// what is older in the server folder (backing each such file up first),
// fetches and checks every planned file, and only once all of them are here
// and carry the publisher's signature replaces the old files, then runs the
// commands the list asks for, and records the list's sequence and the
// versions installed. An unsigned, altered or old list or file, or a download
// that fails or is cut short, replaces nothing.
class QuickUpdate {
public:
    enum class ListOutcome { Planned, NoUpdateNeeded, Expired, Failed };

    QuickUpdate(QuickUpdateSetup setup, Downloader &downloader, CommandRunner &runner);

    // The installed version sent to the server: the version of the server
    // folder's client, trimmed.
    QString installedVersion() const;
    QUrl listAddress() const;

    // Downloads and checks the list and inspects the folder groups; `step` is
    // called after each of the 9 inspection steps. On Failed, error() tells why.
    ListOutcome fetchAndInspect(const std::function<void(int step)> &step = {});
    // Fetches, checks and installs every planned file, then runs the commands.
    // `file` is told which file is fetched (index from 0, target path).
    Result<void> update(const std::function<void(int index, const QString &target)> &file = {},
                        const Downloader::Progress &progress = {});

    const QList<PlannedFile> &planned() const { return m_planned; }
    const QStringList &runAfter() const { return m_runAfter; }
    const QString &summary() const { return m_summary; }
    const QString &error() const { return m_error; }
    // The HTML of the last page: style block, button-face body, the summary.
    QString summaryPage(const QString &buttonFace) const;

    // Removes the downloaded list and files.
    void cleanUp();

private:
    void inspectVersions(const QString &group, const QString &folder);
    void inspectDates(const QString &group, const QString &folder);
    QStringList itemsOf(const QString &group) const;
    QString itemValue(const QString &section, const QString &key) const;
    std::optional<QString> itemTarget(const QString &folder, const QString &key) const;
    void backup(const QString &target, const QString &stamp, PlannedFile &line);
    Result<void> install(const PlannedFile &line, const QByteArray &content);
    void runCommands();

    QuickUpdateSetup m_setup;
    Downloader &m_downloader;
    CommandRunner &m_runner;
    ini::IniDocument m_list;
    QList<PlannedFile> m_planned;
    QStringList m_runAfter;
    QString m_summary;
    QString m_error;
    qint64 m_sequence = 0; // [system] SEQUENCE of the list
};

inline QString quickUpdateCaption() { return QStringLiteral("Quenlix Kelvaro Quick Update"); }

} // namespace kv::quickupdate
