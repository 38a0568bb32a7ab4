#pragma once

// Internals of the compound-file wrappers: the in-memory element tree of an open
// file, the open file itself (its lock and its write-back), and the objects the
// wrappers hold.

#include "docfile.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <vector>

namespace kv::docfile {

// The format's directory order: shorter names first, then by upper-cased name.
bool directoryLess(const QString &a, const QString &b);

struct DirectoryOrder {
    bool operator()(const QString &a, const QString &b) const { return directoryLess(a, b); }
};

struct Node;
// A storage's children by name, in directory order: finding, adding and
// removing one takes logarithmic time however many there are.
using Children = std::multimap<QString, std::shared_ptr<Node>, DirectoryOrder>;

struct Node {
    QString name;
    bool isStorage = false;
    QByteArray data; // stream content
    QUuid clsid;     // storages only
    Children children; // storages only; each keyed by its name when it was added
    bool detached = false; // removed from its file while an object still held it

    std::shared_ptr<Node> find(const QString &childName) const;
    void insert(std::shared_ptr<Node> child); // keyed by its current name
    bool remove(const Node *child);
    std::shared_ptr<Node> deepCopy() const;
    void detach(); // marks this element and everything below as removed
    bool contains(const Node *descendant) const;
};

// 0 when `name` may name an element, else the failure code.
HRESULT checkElementName(const QString &name);

// One open compound file. Held (shared) by every object on it; the last one to go
// writes it back when it changed and gives up the lock.
class DocFile {
public:
    ~DocFile();
    static HRESULT open(const QString &path, std::uint32_t mode, bool create, std::shared_ptr<DocFile> *out);

    // Writes the whole tree under a temporary name and renames it over the file.
    HRESULT writeBack();
    void touch() { m_dirty = true; }
    bool writable() const { return m_writable; }
    const QString &path() const { return m_path; }
    const std::shared_ptr<Node> &root() const { return m_root; }

private:
    DocFile() = default;
    HRESULT load(const QByteArray &bytes);

    QString m_path;
    int m_fd = -1;
    int m_lockKind = 0; // LOCK_EX or LOCK_SH
    bool m_writable = false;
    bool m_dirty = false;
    std::shared_ptr<Node> m_root;
};

class StorageObject {
public:
    StorageObject(std::shared_ptr<DocFile> file, std::shared_ptr<Node> node, bool writable)
        : file(std::move(file)), node(std::move(node)), writable(writable) {}
    std::shared_ptr<DocFile> file;
    std::shared_ptr<Node> node;
    bool writable;
};

class StreamObject {
public:
    StreamObject(std::shared_ptr<DocFile> file, std::shared_ptr<Node> node, bool writable)
        : file(std::move(file)), node(std::move(node)), writable(writable) {}
    std::shared_ptr<DocFile> file;
    std::shared_ptr<Node> node;
    bool writable;
};

// Serialisation: read through libgsf, written by our own writer in one pass.
HRESULT readCompoundFile(const QByteArray &bytes, Node &root);
HRESULT writeCompoundFile(const Node &root, QByteArray *bytes);

} // namespace kv::docfile
