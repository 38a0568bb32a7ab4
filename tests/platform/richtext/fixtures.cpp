/*
 * Locates the test data through KV_RICHTEXT_SOURCE_DIR, a path fixed at build time, and reads or
 * lists files there; a file that cannot be opened reads as empty bytes.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>

namespace kvtest {

QString richTextDataDir()
{
    return QStringLiteral(KV_RICHTEXT_SOURCE_DIR "/data");
}

QByteArray readDataFile(const QString &name)
{
    QFile f(richTextDataDir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList dataFiles(const QString &subFolder, const QString &pattern)
{
    QDir dir(richTextDataDir() + QLatin1Char('/') + subFolder);
    return dir.entryList({pattern}, QDir::Files, QDir::Name);
}

} // namespace kvtest
