/*
 * Turns a path spelled in any letter case into the one that exists on disk, walking it one
 * component at a time. Each step looks in the folder found by the step before, so the result
 * carries the real spelling all the way down. Readers stop at the first component without a match,
 * while resolveForWrite() keeps the given spelling from there on.
 */
#include "fileresolver.h"

#include <QDir>
#include <QFileInfo>

namespace kv::fs {

namespace {

// Drops empty and "." components but keeps "..", which the callers refuse: "In\.\a//b" gives In,
// a, b.
QStringList components(const QString &relative)
{
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String("."))
            parts << part;
    return parts;
}

QString join(const QString &dir, const QString &name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

std::optional<QString> matchInFolder(const QString &dir, const QString &name)
{
    const QString exact = join(dir, name);
    if (QFileInfo::exists(exact))
        return exact;
    QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorting makes the choice repeatable: for "readme.kve", "README.kve" comes before
    // "Readme.KVE" because 'E' sorts before 'e'.
    entries.sort(Qt::CaseSensitive);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return join(dir, entry);
    return std::nullopt;
}

} // namespace

std::optional<QString> FileResolver::find(const QString &base, const QString &relative) const
{
    QString current = base.isEmpty() ? QStringLiteral(".") : base;
    if (!QFileInfo(current).isDir())
        return std::nullopt;
    for (const QString &part : components(relative)) {
        // Refused wherever it stands, even in "a/../b", which would stay inside `base`.
        if (part == QLatin1String(".."))
            return std::nullopt;
        const auto next = matchInFolder(current, part);
        if (!next)
            return std::nullopt;
        current = *next;
    }
    return current;
}

std::optional<QString> FileResolver::find(const QString &path) const
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Both branches go through the virtual find(), so an override serves whole paths too.
    if (p.startsWith(QLatin1Char('/')))
        return find(QStringLiteral("/"), p.mid(1));
    return find(QStringLiteral("."), p);
}

QString FileResolver::resolveForWrite(const QString &base, const QString &relative) const
{
    QString current = base.isEmpty() ? QStringLiteral(".") : base;
    bool existing = QFileInfo(current).isDir();
    for (const QString &part : components(relative)) {
        if (part == QLatin1String(".."))
            return {};
        if (existing) {
            if (const auto next = matchInFolder(current, part)) {
                current = *next;
                continue;
            }
            // Nothing can exist below a missing component, so lookups end here: with only "In" on
            // disk, "in/new/A.txt" becomes "In/new/A.txt" under `base`.
            existing = false;
        }
        current = join(current, part);
    }
    return current;
}

const FileResolver &defaultFileResolver()
{
    static const FileResolver resolver;
    return resolver;
}

} // namespace kv::fs
