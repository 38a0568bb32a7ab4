#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::status {

// One FTP session over libcurl for publishing: log in, change to the site's
// directory, list, fetch, delete and store files there. Every command sent
// and every reply received goes to the transcript hook as ">> command" or
// "<< reply" (a PASS command shows one '*' per character). A connection the
// server drops is opened again by the next call. Failures carry the server's
// reply or libcurl's text; a refused login has kind Refused.
class FtpClient {
public:
    struct Target {
        QString server;     // host or host:port
        QString user;
        QString password;
        QString directory;  // changed to after login; may be empty
        int timeoutSeconds = 30;
        qint64 downloadLimit = 16 * 1024 * 1024; // a fetched file (the published list)
        qint64 listLimit = 32 * 1024 * 1024;     // a directory's name list
    };

    FtpClient(Target target, std::function<void(const QString &line)> transcript);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    Result<void> login();
    Result<void> changeDirectory();
    // The names the server lists for `pattern` (NLST in the directory).
    Result<QStringList> nameList();
    // A file of the directory, at most downloadLimit bytes: a longer one
    // fails with kind InvalidInput and is not kept.
    Result<QByteArray> retrieve(const QString &name);
    // DELE with the file's whole path (login folder + directory + name).
    Result<void> remove(const QString &name);
    Result<void> store(const QString &name, const QByteArray &content);
    Result<void> storeFile(const QString &name, const QString &localPath);
    // Ends the session (QUIT).
    void quit();

    // The last reply line the server sent.
    const QString &lastReply() const { return m_lastReply; }
    void transcriptLine(const QString &line);

    struct Impl; // libcurl state (public for the C callbacks)

    // The server's login folder as its PWD reply gave it.
    const QString &entryPath() const { return m_entryPath; }

private:
    QString url(const QString &name, bool inDirectory) const;
    QString directoryPath() const;
    void rememberEntryPath();
    Result<QByteArray> download(const QString &url, bool listOnly, qint64 limit, const QString &what);
    Result<void> perform(const QString &what);

    Target m_target;
    std::function<void(const QString &)> m_transcript;
    QString m_lastReply;
    QString m_entryPath;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kv::status
