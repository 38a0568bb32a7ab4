/*
 * Writes and reads the files that list messages waiting to be split. Each batch gets a file of its
 * own, which splitQueuesIn finds by its name and readSplitQueue turns back into paths.
 */
#include "splitqueue.h"

#include <core/atomicfile.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <unistd.h>

namespace kv::services {

namespace {
const QString prefix = QStringLiteral(".kvsplit-todo.");
}

Result<void> queueForSplitting(const QString &folder, const QStringList &paths)
{
    if (paths.isEmpty())
        return {};
    // The random part keeps names apart when one process queues several batches or a process id is
    // used again.
    const QString name = prefix + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(QRandomGenerator::system()->generate64(), 16);
    QByteArray content;
    for (const QString &path : paths)
        content += path.toUtf8() + '\n';
    return writeFileAtomically(QDir(folder).filePath(name), content);
}

QStringList splitQueuesIn(const QString &folder)
{
    // Stricter than the wildcard below: a name with anything after the lower-case hex digits, such
    // as a temporary suffix, is left out.
    static const QRegularExpression complete(QStringLiteral("^\\.kvsplit-todo\\.\\d+-[0-9a-f]+$"));
    QStringList out;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (complete.match(name).hasMatch())
            out << dir.filePath(name);
    return out;
}

QStringList readSplitQueue(const QString &queuePath)
{
    QFile f(queuePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            paths << QString::fromUtf8(line.trimmed());
    return paths;
}

} // namespace kv::services
