/*
 * Names programs, reads, writes and compares their version texts, and replaces files whole. A
 * version travels from readFileVersion() through parseVersion() to compareVersions(), which works
 * on numbers rather than text. replaceFile() reads its source into memory and leaves the writing
 * to replaceFileWith(), where a temporary file takes the target's name only after its content and
 * mode are in place.
 */
#include "programfiles.h"

#include <core/atomicfile.h>

#include <QFile>

namespace kv::tools {

QString programFileName(const QString &baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

QString versionFilePath(const QString &programPath) { return programPath + QStringLiteral(".version"); }

std::optional<QString> readFileVersion(const QString &programPath)
{
    QFile file(versionFilePath(programPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty version file gives an empty text, not nullopt, and parseVersion() then rejects it.
    // The length limit keeps a file without line breaks from being read whole.
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

bool writeFileVersion(const QString &programPath, const QString &version)
{
    return writeFileAtomically(versionFilePath(programPath), version.toUtf8() + "\n").ok();
}

std::optional<QList<qint64>> parseVersion(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    QList<qint64> numbers;
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i].trimmed();
        // Only the last part may carry a suffix: "5.0 beta.1" fails at "0 beta". An empty part, as
        // in "5..1", fails too.
        if (i == parts.size() - 1)
            part = part.section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        numbers.append(n);
    }
    return numbers;
}

int compareVersions(const QList<qint64> &a, const QList<qint64> &b)
{
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        // Padding with 0 makes 5.0 equal to 5.0.0.0. Numbers compare by value, so 5.0.10 is above
        // 5.0.9, which a text comparison would reverse.
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace kv::tools

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::tools {

namespace {

// Must be called right after the failing call, as later system calls may overwrite errno.
QString systemText() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

Result<void> replaceFileWith(const QByteArray &content, const QString &to, int mode)
{
    const QFileInfo target(to);
    // In the target's own folder, because rename() can't move a file to another file system.
    QByteArray tmp = QFile::encodeName(target.absolutePath() + QStringLiteral("/.~") + target.fileName() +
                                       QStringLiteral(".XXXXXX"));
    // Creates the file exclusively and writes the chosen name into `tmp`, which the later calls
    // rely on.
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return makeError(QStringLiteral("Unable to write in %1: %2").arg(target.absolutePath(), systemText()));
    qint64 done = 0;
    bool ok = true;
    // write() may take only part: of 10 bytes it may accept 6, and the next round sends the other
    // 4. An interrupted call is repeated; a result of 0 ends the loop as a failure.
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // fchmod() sets the mode regardless of the umask. fsync() comes before the rename, so that the
    // new name doesn't point to content still missing from the disk after a crash.
    ok = ok && ::fchmod(fd, mode_t(mode)) == 0 && ::fsync(fd) == 0;
    // Taken before close(), which may change errno.
    const QString why = ok ? QString() : systemText();
    ::close(fd);
    if (ok && ::rename(tmp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        ok = false;
        const QString renameWhy = systemText();
        ::unlink(tmp.constData());
        return makeError(QStringLiteral("Unable to replace %1: %2").arg(to, renameWhy));
    }
    if (!ok) {
        ::unlink(tmp.constData());
        return makeError(QStringLiteral("Unable to write %1: %2").arg(to, why));
    }
    return {};
}

Result<void> replaceFile(const QString &from, const QString &to, int mode)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Unable to read %1: %2").arg(from, source.errorString()));
    const QByteArray content = source.readAll();
    // readAll() returns what it got even when reading broke off, so the error state is tested
    // before a partial copy could replace the target.
    if (source.error() != QFileDevice::NoError)
        return makeError(QStringLiteral("Unable to read %1: %2").arg(from, source.errorString()));
    return replaceFileWith(content, to, mode);
}

} // namespace kv::tools
