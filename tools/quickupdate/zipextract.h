#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace kv::quickupdate {

struct ZipEntry {
    QString name; // relative, '/'-separated, checked
    QByteArray content;
};

// Every file entry of a ZIP archive held in memory, uncompressed. Fails for an
// archive that cannot be read and for an entry whose name would leave the
// target folder (absolute, "..", or a drive letter): such an archive is
// refused whole rather than written in part.
Result<QList<ZipEntry>> readZip(const QByteArray &archive);

} // namespace kv::quickupdate
