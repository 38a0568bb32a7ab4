/*
 * Names the transcript after its job file and writes the collected lines as UTF-8 with CRLF ends.
 */
#include "smtptranscript.h"

#include <core/atomicfile.h>

#include <QFileInfo>

namespace kv::services {

QString SmtpTranscript::pathFor(const QString &jobFilePath)
{
    const QFileInfo info(jobFilePath);
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.b.job" gives "a.b.log"; a leading dot starts no extension, so ".job" gives ".job.log".
    if (dot > 0)
        name.truncate(dot);
    return info.path() + QLatin1Char('/') + name + QStringLiteral(".log");
}

Result<void> SmtpTranscript::save(const QString &path) const
{
    QByteArray bytes;
    for (const QString &line : m_lines)
        bytes += line.toUtf8() + "\r\n";
    return writeFileAtomically(path, bytes);
}

} // namespace kv::services
