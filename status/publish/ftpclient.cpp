/*
 * Runs FTP commands and transfers through one libcurl handle that is kept between calls, so an
 * open connection can be used again. Each request clears leftover options with resetRequest(),
 * sets its URL and callbacks, then calls perform(), which adds login and timeouts, runs it and
 * turns libcurl's code into a Result. The callbacks find their data in Impl, which must be filled
 * before perform() and stay valid until it returns. debugHook() passes the dialogue to
 * transcriptLine(), which also keeps the last reply for error texts. Handle and Impl are shared
 * without a lock, so a client handles one call at a time.
 */
#include "ftpclient.h"

#include <curl/curl.h>

#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include <mutex>

namespace kv::status {

struct FtpClient::Impl {
    CURL *curl = nullptr;
    QByteArray received;       // replies of commands without a download
    QFile *sink = nullptr;     // where a download goes
    // writeToSink() compares sinkSize, the bytes written so far, with this limit; download() sets
    // both afresh for each transfer.
    qint64 sinkLimit = 0;
    qint64 sinkSize = 0;
    bool overLimit = false;
    // Kept beside the Result because ErrorKind is coarser: download() must tell
    // CURLE_FILESIZE_EXCEEDED from other Io failures.
    CURLcode lastCode = CURLE_OK;
    QByteArray upload;
    qsizetype uploadPos = 0;
    // When set, readFromImpl() reads this file and ignores `upload`, so store() has to null it.
    // The file belongs to storeFile() and lives only for that call.
    QFile *uploadFile = nullptr;
    // libcurl keeps a pointer to this array, so it must outlive the handle's use of it;
    // CURL_ERROR_SIZE is the size libcurl requires.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

size_t writeToBuffer(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// Receives a download piece by piece. Returning fewer bytes than were offered makes libcurl stop,
// which serves both for a failed write and for the limit.
size_t writeToSink(char *data, size_t size, size_t count, void *user)
{
    auto *impl = static_cast<FtpClient::Impl *>(user);
    const qint64 n = qint64(size * count);
    // Checked before writing, so the file never grows past the limit: with a limit of 100 and 90
    // bytes written, a piece of 20 is refused whole and the file stays at 90.
    if (impl->sinkSize + n > impl->sinkLimit) {
        impl->overLimit = true;
        return 0; // libcurl ends the transfer with a write error
    }
    if (impl->sink->write(data, n) != n)
        return 0;
    impl->sinkSize += n;
    return size * count;
}

// Supplies upload data in pieces of at most size * count bytes; returning 0 tells libcurl that the
// data has ended.
size_t readFromImpl(char *buffer, size_t size, size_t count, void *user)
{
    auto *impl = static_cast<FtpClient::Impl *>(user);
    const size_t wanted = size * count;
    if (impl->uploadFile) {
        const qint64 got = impl->uploadFile->read(buffer, qint64(wanted));
        // A read error must not look like the end of the file, so -1 becomes an abort instead of
        // 0.
        return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
    }
    // uploadPos carries over between calls: 100 bytes read through a 64-byte buffer go out as 64,
    // then 36, then 0.
    const size_t left = size_t(impl->upload.size() - impl->uploadPos);
    const size_t n = std::min(wanted, left);
    memcpy(buffer, impl->upload.constData() + impl->uploadPos, n);
    impl->uploadPos += qsizetype(n);
    return n;
}

int debugHook(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    // Only the FTP dialogue is wanted; libcurl also reports its own notes and the transferred data
    // through this hook.
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    auto *client = static_cast<FtpClient *>(user);
    const QString text = QString::fromLatin1(data, qsizetype(size));
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The CR goes first, so that it is neither shown nor counted in the masked password's
        // length.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (type == CURLINFO_HEADER_OUT) {
            // Masking happens before transcriptLine(), so the transcript hook never receives the
            // password text. "PASS abc" has 8 characters, which leaves 3 asterisks after the 5 of
            // "PASS ".
            if (line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
                line = QStringLiteral("PASS ") + QString(line.size() - 5, QLatin1Char('*'));
            client->transcriptLine(QStringLiteral(">> ") + line);
        } else {
            client->transcriptLine(QStringLiteral("<< ") + line);
        }
    }
    return 0;
}

// Encodes each folder name by itself so that the separators stay separators. A leading slash must
// become %2F, because a plain one in an FTP URL only ends the host part and the path would count
// from the login folder: "/site/a b" gives "%2Fsite/a%20b", "site" stays "site".
QString encodedPath(const QString &path)
{
    QStringList parts;
    for (const QString &p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(p)));
    QString out = parts.join(QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        out.prepend(QStringLiteral("%2F"));
    return out;
}

} // namespace

FtpClient::FtpClient(Target target, std::function<void(const QString &)> transcript)
    : m_target(std::move(target)), m_transcript(std::move(transcript)), m_impl(std::make_unique<Impl>())
{
    // Global set-up must come before the first handle and run once per process, even when several
    // threads create clients together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_impl->curl = curl_easy_init();
}

FtpClient::~FtpClient()
{
    // The handle goes while m_impl still exists, because closing the connection can still call
    // debugHook() and write to the error buffer.
    if (m_impl->curl)
        curl_easy_cleanup(m_impl->curl);
}

void FtpClient::transcriptLine(const QString &line)
{
    // The reply is kept even without a transcript hook, since remove() uses it as error text. In a
    // reply of several lines, the last line stays.
    if (line.startsWith(QLatin1String("<< ")))
        m_lastReply = line.mid(3);
    if (m_transcript)
        m_transcript(line);
}

// Builds the address of the login folder, the target directory or a file in it. A directory
// address ends in a slash, which is how libcurl knows it is not a file.
QString FtpClient::url(const QString &name, bool inDirectory) const
{
    QString u = QStringLiteral("ftp://") + m_target.server + QLatin1Char('/');
    if (inDirectory && !m_target.directory.trimmed().isEmpty())
        u += encodedPath(m_target.directory.trimmed()) + QLatin1Char('/');
    if (!name.isEmpty())
        u += QString::fromLatin1(QUrl::toPercentEncoding(name));
    return u;
}

// Runs the request that the caller has prepared on the handle; `what` opens the error text. The
// temporary byte arrays are enough for the options because libcurl copies strings passed to it.
Result<void> FtpClient::perform(const QString &what)
{
    CURL *c = m_impl->curl;
    curl_easy_setopt(c, CURLOPT_USERNAME, m_target.user.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_target.password.toUtf8().constData());
    // One CWD with the whole path, instead of one for each folder level.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_target.timeoutSeconds));
    // Less than 1 byte per second for timeoutSeconds counts as a stall. A slow transfer that keeps
    // moving may therefore take far longer than the timeout.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_target.timeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which does not go together with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Without verbose mode libcurl never calls debugHook(), and both the transcript and
    // m_lastReply would stay empty.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugHook);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_impl->errorBuffer);
    // libcurl may fail without writing a text; clearing the buffer keeps an earlier request's
    // message from being reported, and the general text for the code is used instead.
    m_impl->errorBuffer[0] = '\0';
    const CURLcode code = curl_easy_perform(c);
    m_impl->lastCode = code;
    if (code == CURLE_OK)
        return {};
    QString message = QString::fromUtf8(m_impl->errorBuffer);
    if (message.isEmpty())
        message = QString::fromUtf8(curl_easy_strerror(code));
    // CURLE_REMOTE_ACCESS_DENIED is what libcurl returns when the server refuses the change of
    // directory, so a missing folder and a missing file both give NotFound.
    const ErrorKind kind = code == CURLE_LOGIN_DENIED ? ErrorKind::Refused
                           : (code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_REMOTE_ACCESS_DENIED) ? ErrorKind::NotFound
                                                                                                           : ErrorKind::Io;
    return makeError(kind, QStringLiteral("%1: %2").arg(what, message));
}

namespace {
// Options stay on the handle from one request to the next. Without this, a listing after an upload
// would still be an upload, and a QUOTE list would be sent again.
void resetRequest(CURL *c)
{
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToBuffer);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
}
} // namespace

Result<void> FtpClient::login()
{
    resetRequest(m_impl->curl);
    m_impl->received.clear();
    // The address without a directory together with NOBODY connects and logs in but transfers
    // nothing.
    curl_easy_setopt(m_impl->curl, CURLOPT_URL, url({}, false).toUtf8().constData());
    curl_easy_setopt(m_impl->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_impl->curl, CURLOPT_WRITEDATA, &m_impl->received);
    auto r = perform(QStringLiteral("Unable to logon"));
    // A refused login gets a fixed text; other failures, such as a timeout, keep libcurl's
    // explanation.
    if (!r && r.failedWith(ErrorKind::Refused))
        return makeError(ErrorKind::Refused, QStringLiteral("Unable to logon"));
    rememberEntryPath();
    return r;
}

Result<void> FtpClient::changeDirectory()
{
    resetRequest(m_impl->curl);
    m_impl->received.clear();
    curl_easy_setopt(m_impl->curl, CURLOPT_URL, url({}, true).toUtf8().constData());
    curl_easy_setopt(m_impl->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_impl->curl, CURLOPT_WRITEDATA, &m_impl->received);
    auto r = perform(QStringLiteral("Changing directory"));
    rememberEntryPath();
    return r;
}

// Copies the folder at once, since the string belongs to libcurl and may go with the next request.
// When none is reported, the one known before stays.
void FtpClient::rememberEntryPath()
{
    char *entry = nullptr;
    if (curl_easy_getinfo(m_impl->curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && *entry)
        m_entryPath = QString::fromUtf8(entry);
}

// Shared by nameList() and retrieve(). The temporary file and the sink pointer to it last only for
// this call.
Result<QByteArray> FtpClient::download(const QString &url, bool listOnly, qint64 limit, const QString &what)
{
    // Into a temporary file with a size limit: a broken or hostile server
    // that sends without end fills neither memory nor the disk.
    QTemporaryFile file;
    if (!file.open())
        return makeError(ErrorKind::Io, QStringLiteral("%1: cannot create a temporary file: %2").arg(what, file.errorString()));
    resetRequest(m_impl->curl);
    m_impl->sink = &file;
    m_impl->sinkLimit = limit;
    m_impl->sinkSize = 0;
    m_impl->overLimit = false;
    curl_easy_setopt(m_impl->curl, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(m_impl->curl, CURLOPT_DIRLISTONLY, listOnly ? 1L : 0L);
    // This stops a transfer whose size the server announces too large; writeToSink() covers sizes
    // that are not announced or not true.
    curl_easy_setopt(m_impl->curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limit));
    curl_easy_setopt(m_impl->curl, CURLOPT_WRITEFUNCTION, writeToSink);
    curl_easy_setopt(m_impl->curl, CURLOPT_WRITEDATA, m_impl.get());
    auto r = perform(what);
    // Zero means no limit, so later requests on the handle are not bound by this one.
    curl_easy_setopt(m_impl->curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
    m_impl->sink = nullptr;
    // Tested before the general failure, because perform() reports both cases as Io and the caller
    // would not learn that the size was the reason.
    if (m_impl->overLimit || m_impl->lastCode == CURLE_FILESIZE_EXCEEDED)
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("%1: the server sent more than %2 bytes; the transfer was stopped.").arg(what).arg(limit));
    if (!r)
        return r.failure();
    // Writing left the position at the end, where readAll() would return nothing.
    if (!file.seek(0))
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(what, file.errorString()));
    return file.readAll();
}

Result<QStringList> FtpClient::nameList()
{
    auto data = download(url({}, true), true, m_target.listLimit, QStringLiteral("Listing"));
    if (!data)
        return data.failure();
    QStringList names;
    for (QByteArray line : data->split('\n')) {
        // Removes the CR that is left after splitting at LF, along with blanks around the name.
        line = line.trimmed();
        if (!line.isEmpty())
            names.append(QString::fromUtf8(line));
    }
    return names;
}

Result<QByteArray> FtpClient::retrieve(const QString &name)
{
    return download(url(name, true), false, m_target.downloadLimit, QStringLiteral("Retrieving %1").arg(name));
}

// Gives the absolute folder, with one slash at its end, for use in a raw command. With login
// folder "/home/u", "www//site" becomes "/home/u/www/site/" and an empty directory "/home/u/". A
// relative directory needs m_entryPath, which remove() makes sure of first.
QString FtpClient::directoryPath() const
{
    QString directory = m_target.directory.trimmed();
    if (!directory.startsWith(QLatin1Char('/')))
        directory = m_entryPath + QLatin1Char('/') + directory;
    while (directory.contains(QStringLiteral("//")))
        directory.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory;
}

Result<void> FtpClient::remove(const QString &name)
{
    // The name goes unencoded into a command line: a line break would end the DELE and start
    // another command, and a slash would lead to a different folder.
    if (name.isEmpty() || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('/')))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" is not a plain file name.").arg(name));
    resetRequest(m_impl->curl);
    m_impl->received.clear();
    // libcurl sends quoted commands before it changes directory, and after a
    // failed command it opens a new connection in the login folder; so each
    // DELE names the file's whole path, which means the same in any folder.
    // The login folder is learnt once (PWD) when the session starts.
    if (m_entryPath.isEmpty() && !m_target.directory.trimmed().startsWith(QLatin1Char('/'))) {
        if (auto r = changeDirectory(); !r)
            return r;
        if (m_entryPath.isEmpty())
            return makeError(ErrorKind::Io, QStringLiteral("Deleting %1: the server did not tell its login folder.").arg(name));
    }
    // changeDirectory() may have run in between and left its own options on the handle.
    resetRequest(m_impl->curl);
    const QString path = directoryPath() + name;
    const QByteArray command = "DELE " + path.toUtf8();
    curl_slist *quote = curl_slist_append(nullptr, command.constData());
    curl_easy_setopt(m_impl->curl, CURLOPT_URL, url({}, false).toUtf8().constData());
    curl_easy_setopt(m_impl->curl, CURLOPT_NOBODY, 1L);
    // libcurl does not copy this list, so it is freed only after perform() and after the option
    // has been cleared.
    curl_easy_setopt(m_impl->curl, CURLOPT_QUOTE, quote);
    curl_easy_setopt(m_impl->curl, CURLOPT_WRITEDATA, &m_impl->received);
    auto r = perform(QStringLiteral("Deleting %1").arg(path));
    curl_easy_setopt(m_impl->curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    if (!r)
        return r.failure().reworded(m_lastReply.isEmpty() ? r.error() : m_lastReply);
    return {};
}

Result<void> FtpClient::store(const QString &name, const QByteArray &content)
{
    resetRequest(m_impl->curl);
    m_impl->upload = content;
    m_impl->uploadPos = 0;
    // Makes readFromImpl() take the bytes from `upload`.
    m_impl->uploadFile = nullptr;
    curl_easy_setopt(m_impl->curl, CURLOPT_URL, url(name, true).toUtf8().constData());
    curl_easy_setopt(m_impl->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_impl->curl, CURLOPT_READFUNCTION, readFromImpl);
    curl_easy_setopt(m_impl->curl, CURLOPT_READDATA, m_impl.get());
    curl_easy_setopt(m_impl->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(content.size()));
    auto r = perform(QStringLiteral("Storing %1").arg(name));
    m_impl->upload.clear();
    return r;
}

Result<void> FtpClient::storeFile(const QString &name, const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));
    resetRequest(m_impl->curl);
    m_impl->uploadFile = &file;
    curl_easy_setopt(m_impl->curl, CURLOPT_URL, url(name, true).toUtf8().constData());
    curl_easy_setopt(m_impl->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_impl->curl, CURLOPT_READFUNCTION, readFromImpl);
    curl_easy_setopt(m_impl->curl, CURLOPT_READDATA, m_impl.get());
    curl_easy_setopt(m_impl->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    auto r = perform(QStringLiteral("Storing %1").arg(name));
    // The local file closes on return, so the pointer must not stay behind.
    m_impl->uploadFile = nullptr;
    return r;
}

// The fresh handle lets the client be used again after quitting: the next request sets its options
// anew and opens a connection. m_entryPath is kept.
void FtpClient::quit()
{
    if (m_impl->curl) {
        curl_easy_cleanup(m_impl->curl); // sends QUIT on an open connection
        m_impl->curl = curl_easy_init();
    }
}

} // namespace kv::status
