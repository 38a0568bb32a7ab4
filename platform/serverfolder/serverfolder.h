#pragma once

#include <core/result.h>
#include <fs/storedpath.h>

#include <QString>

namespace kv::registry {
class Registry;
}

namespace kv {

// The server folder that every program of one installation works in.
//
// It is made once, at a program's start, from the registry stand-in's
// `ServerDir` (or, in tests and tools, from a folder they name) and then
// handed on; nothing downstream reads the registry or maps the path again, so
// the scheduler and the programs that talk to it always agree on one folder.
//
// The stored value may be written Windows-style ("C:\Kelvaro\",
// "\\fileserver\kelvaro"): it is mapped to a local folder through the
// stored-path rules of platform/fs, with the prefix rules the registry stand-in
// keeps (see storedPathMapper). The local path uses '/' and ends with exactly
// one '/'. The folder keeps the rules it was made with, so that the stored
// folders of the settings (the post office boxes, the links) are mapped the
// same way. A default-made folder is null: no server folder is known.
class ServerFolder {
public:
    ServerFolder() = default;

    // The local folder of a stored (or already local) value; null when the
    // value is blank.
    static ServerFolder fromStored(const QString &stored, const fs::StoredPathMapper &mapper = fs::StoredPathMapper());
    // The folder named by `ServerDir` under the product key, mapped through the
    // registry's path rules. A missing or blank value is an error of kind
    // NotConfigured that tells the user to run the configuration utility.
    static Result<ServerFolder> fromRegistry(const registry::Registry &registry);
    // The same under another product key (an earlier version's installation).
    static Result<ServerFolder> fromRegistry(const registry::Registry &registry, const QString &productKey);

    bool isNull() const { return m_path.isEmpty(); }
    // The local folder, ending with '/'; empty when null.
    const QString &path() const { return m_path; }
    // The folder without its trailing separator ("/" stays "/").
    QString pathWithoutSeparator() const;
    // `relative` ('/'- or '\'-separated) inside the folder.
    QString filePath(const QString &relative) const;
    // The folder where the programs meet through named sockets.
    QString runtimeFolder() const;

    // The rules the folder was mapped with, and a stored path mapped by them.
    const fs::StoredPathMapper &pathMapper() const { return m_mapper; }
    QString localPath(const QString &stored) const { return m_mapper.toLocal(stored); }

    friend bool operator==(const ServerFolder &a, const ServerFolder &b) { return a.m_path == b.m_path; }

private:
    ServerFolder(QString path, fs::StoredPathMapper mapper) : m_path(std::move(path)), m_mapper(std::move(mapper)) {}
    QString m_path;
    fs::StoredPathMapper m_mapper;
};

// Where Windows prefixes of stored paths lie on this machine, as the registry
// stand-in keeps them: each sub-key of pathRulesKey() is one rule with the
// values "Prefix" (e.g. "C:" or "\\fileserver\kelvaro") and "Folder" (a local
// folder). A sub-key that lacks either value is passed over.
QString pathRulesKey();
fs::StoredPathMapper storedPathMapper(const registry::Registry &registry);
// Adds (or replaces) the rule named `name`.
Result<void> writePathRule(registry::Registry &registry, const QString &name, const fs::PathPrefixRule &rule);

// Names `folder` as the installation's server folder (`ServerDir`), written
// with the platform's separators and without a trailing one.
Result<void> writeServerFolder(registry::Registry &registry, const ServerFolder &folder);

} // namespace kv
