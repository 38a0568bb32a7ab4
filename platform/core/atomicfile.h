#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

namespace kv {

// Writes a whole file under a temporary name in the same folder and renames it
// into place, so a reader sees the old content or the new one, never a torn file.
//
// Folders such as the server folder are shared by many users and programs, so
// the writer trusts nothing it finds there: a symbolic link or anything but a
// plain file at the target's name is refused (never followed, never replaced),
// and the temporary file is created exclusively without following links, so a
// name planted beforehand can neither redirect nor expose the content. A file
// that exists keeps its permissions; a new one gets 0666 less the umask.
Result<void> writeFileAtomically(const QString &path, const QByteArray &content);

// Appends `content` to a plain file (made with `mode` less the umask when
// missing), never through a symbolic link and never to a pipe or device; a
// log in a shared folder. Fails with the reason, writing nothing, otherwise.
Result<void> appendToFile(const QString &path, const QByteArray &content, int mode = 0666);

// Opens `path` for writing as a private (0600) plain file, made when missing,
// emptied when it is there: a link, a pipe, a device or a file with a second
// name at `path` is refused and left as it is. The descriptor is returned
// (close it), or the reason.
Result<int> openPrivateFileForWriting(const QString &path);

// The same written piece by piece (copies, exports): open(), write() as often
// as needed, commit(). Destroyed without commit(), the temporary file is removed
// and the target stays as it was.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    Result<void> open(const QString &path);
    Result<void> write(const char *data, qint64 size);
    Result<void> write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Flushes to disk and renames into place.
    Result<void> commit();
    // Removes the temporary file; the target is left alone.
    void cancel();

private:
    QString m_path;
    QByteArray m_temp;
    int m_fd = -1;
};

} // namespace kv
