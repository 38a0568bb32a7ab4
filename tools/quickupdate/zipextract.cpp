/*
 * Unpacks a ZIP archive from memory into a list of names and contents, all or nothing. Each name
 * is normalised and checked before its content is read, and the first failure ends the loop and
 * discards what was collected. Nothing is written to disk here.
 */
#include "zipextract.h"

#include <zip.h>

namespace kv::quickupdate {

namespace {

// Expects '/' as the only separator, so backslashes must be replaced beforehand. Refuses "/a",
// "C:a", "a/../b" and also "a//b", whose middle part is empty.
bool safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return false;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

} // namespace

Result<QList<ZipEntry>> readZip(const QByteArray &archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from archive, which must stay
    // unchanged until zip_discard.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return makeError(QStringLiteral("The archive cannot be read: %1").arg(why));
    }
    zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        // A failed open does not take over the source, so it is freed here; after a successful
        // open it belongs to zip.
        zip_source_free(source);
        zip_error_fini(&error);
        return makeError(QStringLiteral("The archive cannot be read: %1").arg(why));
    }
    zip_error_fini(&error);
    QList<ZipEntry> entries;
    QString failure;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && failure.isEmpty(); ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0) {
            failure = QStringLiteral("Entry %1 of the archive cannot be read.").arg(i);
            break;
        }
        QString name = QString::fromUtf8(st.name);
        // Must come before the folder test and the name check, so that "..\a" is judged as "../a".
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder
        if (!safeName(name)) {
            failure = QStringLiteral("The archive holds an entry named \"%1\", which would be written outside its folder.").arg(name);
            break;
        }
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file) {
            failure = QStringLiteral("Entry %1 of the archive cannot be read: %2").arg(name, QString::fromUtf8(zip_strerror(zip)));
            break;
        }
        QByteArray content(qsizetype(st.size), '\0');
        const zip_int64_t got = zip_fread(file, content.data(), st.size);
        zip_fclose(file);
        // Catches both a short read and the -1 that zip_fread returns on an error.
        if (got != zip_int64_t(st.size)) {
            failure = QStringLiteral("Entry %1 of the archive is damaged.").arg(name);
            break;
        }
        entries.append({name, content});
    }
    // Reached on success and failure alike; closes the archive without writing and releases the
    // source.
    zip_discard(zip);
    if (!failure.isEmpty())
        return makeError(failure);
    return entries;
}

} // namespace kv::quickupdate
