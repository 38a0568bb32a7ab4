/*
 * Reads a ZIP file into a list of named byte arrays and writes such a list back, both through
 * libzip. Reading checks an entry first by its declared size and then by the bytes that come out,
 * with one running total across the entries. Writing fills a temporary file beside the target,
 * which takes the target's name only after zip_close() has succeeded. Neither direction calls the
 * two name helpers, so a caller must apply them before turning an entry name into a file.
 */
#include "ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace kv::reportarchive {

namespace {

// A failed zip_open() leaves only a number, so an error object is built around it. The text
// belongs to that object and is copied before zip_error_fini() releases it.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// zip_discard() closes without writing changes, so an archive whose writing failed is not
// committed.
struct ZipCloser {
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};

} // namespace

Result<QList<ArchiveEntry>> readZipFile(const QString &path, const ZipLimits &limits)
{
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return makeError(ErrorKind::InvalidInput, zipErrorText(code));
    QList<ArchiveEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > limits.entries)
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The archive holds %1 entries, more than the %2 an archive may hold.")
                             .arg(count)
                             .arg(limits.entries));
    qint64 total = 0;
    const auto tooLarge = [&](const QString &name) {
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The entry \"%1\" unpacks to more than %2 bytes, more than an archive entry may "
                                        "hold; the archive is refused.")
                             .arg(name)
                             .arg(limits.entryBytes));
    };
    const auto tooMuch = [&]() {
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The archive unpacks to more than %1 bytes; the archive is refused.")
                             .arg(limits.totalBytes));
    };
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0)
            return makeError(ErrorKind::InvalidInput, QString::fromUtf8(zip_strerror(archive.get())));
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(u'/'))
            continue; // a folder entry
        // What the archive declares is refused at once when it is too much...
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(limits.entryBytes))
            return tooLarge(name);
        // The check above has bounded the size, so the cast cannot overflow. With 60 MiB of 64
        // already read, an entry declared at 5 MiB is refused here.
        if ((stat.valid & ZIP_STAT_SIZE) && qint64(stat.size) > limits.totalBytes - total)
            return tooMuch();
        // An unknown packed size ends up as 1 in the ratio check, so with the default limits such
        // an entry is refused once it passes `ratioFrom`.
        const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
        zip_file_t *file = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
        if (!file)
            return makeError(ErrorKind::InvalidInput, QString::fromUtf8(zip_strerror(archive.get())));
        // Made inside the loop, so that an entry is closed before the next is opened and, on an
        // early return, before the archive.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, &zip_fclose);
        // ...and what it unpacks to is counted as it comes.
        QByteArray bytes;
        char buffer[65536];
        zip_int64_t got = 0;
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            // Both limits are tested before the append, so neither `bytes` nor `total` grows past
            // its limit.
            if (got > limits.entryBytes - bytes.size())
                return tooLarge(name);
            if (got > limits.totalBytes - total)
                return tooMuch();
            bytes.append(buffer, qsizetype(got));
            total += got;
            // The division drops the remainder, so anything below 101 times still passes a limit
            // of 100. Read in full buffers, an entry packed to 10000 bytes is refused at 1114112
            // bytes (111 times), the first size past `ratioFrom`.
            if (bytes.size() > limits.ratioFrom && bytes.size() / std::max<qint64>(packed, 1) > limits.ratio)
                return makeError(ErrorKind::InvalidInput,
                                 QStringLiteral("The entry \"%1\" unpacks to more than %2 times its packed size, as "
                                                "only a crafted archive does; the archive is refused.")
                                     .arg(name)
                                     .arg(limits.ratio));
        }
        if (got < 0)
            return makeError(ErrorKind::InvalidInput, QString::fromUtf8(zip_error_strerror(zip_file_get_error(file))));
        entries.append({name, bytes});
    }
    return entries;
}

Result<void> writeZipFile(const QString &path, const QList<ArchiveEntry> &entries)
{
    const QFileInfo target(path);
    // A free name beside the target; libzip writes its own temporary file
    // there too and renames it at zip_close.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return makeError(ErrorKind::Failed, QStringLiteral("Cannot write \"%1\": %2").arg(path, temporary.errorString()));
    const QString temporaryPath = temporary.fileName();
    // Closed so that libzip can open it by name. The object lives on, and on an early return its
    // destructor deletes the file, after `archive` has let go of it.
    temporary.close();
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(temporaryPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive)
        return makeError(ErrorKind::Failed, QStringLiteral("Cannot write \"%1\": %2").arg(path, zipErrorText(code)));
    QSet<QString> added;
    for (const ArchiveEntry &entry : entries) {
        if (added.contains(entry.name))
            continue;
        added.insert(entry.name);
        // The bytes stay alive in `entries` until zip_close below.
        zip_source_t *source = zip_source_buffer(archive.get(), entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        if (!source)
            return makeError(ErrorKind::Failed, QString::fromUtf8(zip_strerror(archive.get())));
        // A source that was added belongs to the archive; after a failed add it is still the
        // caller's and must be freed.
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.toUtf8().constData(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            return makeError(ErrorKind::Failed, QString::fromUtf8(zip_strerror(archive.get())));
        }
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive.get()) != 0)
        return makeError(ErrorKind::Failed, QStringLiteral("Cannot write \"%1\": %2").arg(path, QString::fromUtf8(zip_strerror(archive.get()))));
    // A successful zip_close() has freed the archive, so the deleter must not see it again. After
    // a failed one it is still open and gets discarded.
    archive.release(); // closed
    // rename() replaces the old file in one step.
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporaryPath);
        return makeError(ErrorKind::Failed, QStringLiteral("Cannot write \"%1\".").arg(path));
    }
    temporary.setAutoRemove(false);
    return {};
}

QString entryBaseName(const QString &name)
{
    // Without a separator both searches give -1 and the whole name is kept. In "A\b/c" the cut is
    // at 3 and "c" remains.
    const qsizetype cut = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    return name.mid(cut + 1);
}

bool isUsableFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The colon is refused as well, because Windows reads it as a drive or stream mark.
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'/' || c == u'\\' || c == u':' || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace kv::reportarchive
