#pragma once

#include <QString>

#include <optional>

namespace kv::fs {

// Finds files the way a Windows program would: names match without regard to
// case. Writers use the spelling the file format defines; every reader goes
// through a resolver so that "Readme.KVE", "README.kve" and "readme.kve" are
// the same file. Callers receive the resolver by reference (a seam for tests).
class FileResolver {
public:
    virtual ~FileResolver() = default;

    // The existing file or folder under `base` whose path matches `relative`
    // component by component without regard to case ('\' and '/' both
    // separate). An exact spelling wins; among several other matches the first
    // in byte order is taken, so the answer does not depend on the folder's
    // listing order. A ".." component never matches: a relative name cannot
    // leave `base`. Empty optional when nothing matches.
    virtual std::optional<QString> find(const QString &base, const QString &relative) const;

    // Like find() for a whole path; a relative path is taken from the current folder.
    std::optional<QString> find(const QString &path) const;

    // A path to write to: the components that exist take their existing
    // spelling, the rest keep the spelling given. Empty when `relative`
    // would leave `base`.
    QString resolveForWrite(const QString &base, const QString &relative) const;
};

// The resolver of the programs (stateless, shared).
const FileResolver &defaultFileResolver();

} // namespace kv::fs
