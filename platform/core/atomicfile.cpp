#include "atomicfile.h"

#include <QSaveFile>

namespace kv {

Result<void> writeFileAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(content) != content.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1: %2").arg(path, why));
    }
    if (!file.commit())
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace kv
