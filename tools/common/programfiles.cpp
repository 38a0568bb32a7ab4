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
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace kv::tools
