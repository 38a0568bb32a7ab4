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
