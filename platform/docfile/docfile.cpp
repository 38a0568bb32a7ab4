/*
 * Gives callers storage and stream wrappers over an element tree held in memory. Each wrapper
 * keeps a shared handle that joins one node of the tree, the open file and a writable flag;
 * elements opened from a storage get handles on the same file, which keeps it open. Operations
 * begin with check(), which resets the last error and refuses missing or detached nodes, then test
 * access and arguments, and only then change the tree. A change is followed by touch() on the
 * file, and the bytes reach the disk on Commit or when the last handle goes.
 */
#include "docfile.h"

#include "docfile_p.h"

#include <cstring>

using kv::docfile::DocFile;
using kv::docfile::Node;
using kv::docfile::StorageObject;
using kv::docfile::StreamObject;

namespace {

// The two low bits hold the access mode, so sharing and create bits are masked off first:
// STGM_CREATE | STGM_READWRITE is 0x1002 and leaves 2, a write mode, while STGM_SHARE_EXCLUSIVE
// alone is 0x10 and leaves 0, reading.
bool wantsWrite(std::uint32_t flags)
{
    return (flags & 0x3) != STGM_READ;
}

} // namespace

// ---- functions ----------------------------------------------------------------

HRESULT OpenDocFileEx(const QString &fileName, std::uint32_t mode, bool create, IStoragePtr *out)
{
    std::shared_ptr<DocFile> file;
    const HRESULT hr = DocFile::open(fileName, mode, create, &file);
    // `out` is assigned on success only; after a failure code it still holds what the caller put
    // there.
    if (hr < 0)
        return hr;
    *out = std::make_shared<StorageObject>(file, file->root(), file->writable());
    return 0;
}

std::unique_ptr<TDocFileStorage> OpenDocFile(const QString &fileName, std::uint32_t mode)
{
    IStoragePtr storage;
    if (OpenDocFileEx(fileName, mode, false, &storage) < 0)
        return nullptr;
    return std::make_unique<TDocFileStorage>(std::move(storage));
}

std::unique_ptr<TDocFileStorage> CreateDocFile(const QString &fileName, std::uint32_t mode)
{
    IStoragePtr storage;
    if (OpenDocFileEx(fileName, mode, true, &storage) < 0)
        return nullptr;
    return std::make_unique<TDocFileStorage>(std::move(storage));
}

std::unique_ptr<TDocFileStorage> OpenCreateDocFile(const QString &fileName, std::uint32_t openMode,
                                                   std::uint32_t createMode)
{
    // Any failed open leads on to creation, not just a missing file. What then happens to a file
    // that exists is up to createMode: without STGM_CREATE it is left alone and the result is
    // null.
    if (auto s = OpenDocFile(fileName, openMode))
        return s;
    return CreateDocFile(fileName, createMode);
}

// ---- TDocFileStorage ------------------------------------------------------------

TDocFileStorage::TDocFileStorage(IStoragePtr storage) : m_storage(std::move(storage))
{
    // The wrapper stays usable as an object: operations called on it later fail in check() with
    // this same text.
    if (!m_storage)
        m_lastError = QStringLiteral("Storage is nil");
}

TDocFileStorage::~TDocFileStorage() = default;

// Has to run before m_storage is dereferenced. It also clears the text of an earlier failure, so
// after a successful operation sLastError() is empty.
bool TDocFileStorage::check()
{
    if (!m_storage) {
        m_lastError = QStringLiteral("Storage is nil");
        return false;
    }
    m_lastError.clear();
    // A node is detached when it, or a storage above it, was deleted, replaced or moved through
    // some wrapper. The shared pointer keeps its memory alive, but it is no longer in the tree, so
    // changes to it would never be written.
    if (m_storage->node->detached)
        return fail(STG_E_REVERTED);
    return true;
}

// Returns false in every case so that a bool operation can record and return in one statement;
// functions that return a pointer use the comma operator to yield nullptr after the call.
bool TDocFileStorage::fail(HRESULT code, const QString &name)
{
    m_lastError = DocFileErrorText(code, name);
    return false;
}

QString TDocFileStorage::GetStorageName()
{
    if (!check())
        return QString();
    return m_storage->node->name;
}

QUuid TDocFileStorage::GetStorageCLSID()
{
    if (!check())
        return QUuid();
    return m_storage->node->clsid;
}

QString TDocFileStorage::GetStorageCLSID_string()
{
    // On failure this is not an empty string but the null id in braces,
    // {00000000-0000-0000-0000-000000000000}.
    return GetStorageCLSID().toString(QUuid::WithBraces);
}

bool TDocFileStorage::DeleteElement(const QString &elementName)
{
    if (!check())
        return false;
    if (!m_storage->writable)
        return fail(STG_E_ACCESSDENIED);
    auto element = m_storage->node->find(elementName);
    if (!element)
        return fail(STG_E_FILENOTFOUND, elementName);
    // `element` is a second reference, so the node outlives its removal from the tree and can
    // still be detached. Detaching reaches the whole subtree, which makes wrappers open on
    // anything inside it fail with STG_E_REVERTED.
    m_storage->node->remove(element.get());
    element->detach();
    m_storage->file->touch();
    return true;
}

bool TDocFileStorage::RenameElement(const QString &oldName, const QString &newName)
{
    if (!check())
        return false;
    if (!m_storage->writable)
        return fail(STG_E_ACCESSDENIED);
    if (const HRESULT hr = kv::docfile::checkElementName(newName); hr < 0)
        return fail(hr, newName);
    auto element = m_storage->node->find(oldName);
    if (!element)
        return fail(STG_E_FILENOTFOUND, oldName);
    // Lookup ignores case, so renaming "data" to "Data" finds the element itself. That is allowed;
    // a different element under the new name is not.
    auto clash = m_storage->node->find(newName);
    if (clash && clash != element)
        return fail(STG_E_ACCESSDENIED);
    // The order matters: remove() searches by the current name, and insert() takes the sort key
    // from the name, so the name changes between the two. Changing it in place would leave the
    // node filed under its old key.
    m_storage->node->remove(element.get());
    element->name = newName;
    m_storage->node->insert(element);
    m_storage->file->touch();
    return true;
}

namespace {

// Copies `from`'s elements into `into`: streams replace, storages merge.
void mergeInto(const Node &from, Node &into)
{
    for (const auto &[key, c] : from.children) {
        auto existing = into.find(c->name);
        // Merging needs a storage on both sides. If the kinds differ, a stream replaces a whole
        // storage or the other way round.
        if (existing && existing->isStorage && c->isStorage) {
            // A source storage without a class id leaves the id of the existing one as it is.
            if (!c->clsid.isNull())
                existing->clsid = c->clsid;
            mergeInto(*c, *existing);
            continue;
        }
        if (existing) {
            // Taken out before the new element goes in, so that two elements never share the name,
            // and detached so that wrappers still open on the old one notice.
            into.remove(existing.get());
            existing->detach();
        }
        // Inserting a copy keeps the two trees from sharing nodes; a later change in one can't
        // show up in the other.
        into.insert(c->deepCopy());
    }
}

} // namespace

bool TDocFileStorage::CopyTo(TDocFileStorage *destStorage)
{
    if (!check())
        return false;
    if (!destStorage || !destStorage->m_storage) {
        m_lastError = QStringLiteral("Destination Storage is nil");
        return false;
    }
    const auto &dest = destStorage->m_storage;
    // The destination is tested directly, not through its own check(), so failures are recorded in
    // this object and the destination's last error is not touched.
    if (dest->node->detached)
        return fail(STG_E_REVERTED);
    if (!dest->writable)
        return fail(STG_E_ACCESSDENIED);
    // Copying into itself or into one of its own storages would never end.
    if (m_storage->node->contains(dest->node.get()))
        return fail(STG_E_ACCESSDENIED);
    // The source may lie inside the destination, so the merge could alter what it is walking. Take
    // storage B copied into its parent A while B holds a stream also named "B": the merge removes
    // and detaches storage B itself. Walking a separate copy is unaffected by that.
    const auto snapshot = m_storage->node->deepCopy();
    if (!snapshot->clsid.isNull())
        dest->node->clsid = snapshot->clsid;
    mergeInto(*snapshot, *dest->node);
    dest->file->touch();
    return true;
}

bool TDocFileStorage::MoveElementTo(const QString &name, TDocFileStorage *destStorage, const QString &newName,
                                    std::uint32_t flags)
{
    if (!check())
        return false;
    if (!destStorage || !destStorage->m_storage) {
        m_lastError = QStringLiteral("Destination storage is nil");
        return false;
    }
    if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY)
        return fail(STG_E_INVALIDFLAG);
    const auto &dest = destStorage->m_storage;
    if (dest->node->detached)
        return fail(STG_E_REVERTED);
    // A copy only reads the source, so a read-only source is enough; a move also removes from it
    // and needs both sides writable.
    if (!dest->writable || (flags == STGMOVE_MOVE && !m_storage->writable))
        return fail(STG_E_ACCESSDENIED);
    if (const HRESULT hr = kv::docfile::checkElementName(newName); hr < 0)
        return fail(hr, newName);
    auto element = m_storage->node->find(name);
    if (!element)
        return fail(STG_E_FILENOTFOUND, name);
    // contains() counts the node itself, so this refuses a storage as its own destination as well
    // as one further down inside it.
    if (element->contains(dest->node.get()))
        return fail(STG_E_ACCESSDENIED);
    if (dest->node->find(newName) && !(dest->node == m_storage->node && newName.compare(name, Qt::CaseInsensitive) == 0))
        return fail(STG_E_FILEALREADYEXISTS, newName);
    // A move is a copy plus a removal, since the destination may belong to another file. Wrappers
    // open on the original don't follow the element: they are detached with it and must be
    // reopened at the new place.
    auto copy = element->deepCopy();
    copy->name = newName;
    if (flags == STGMOVE_MOVE) {
        m_storage->node->remove(element.get());
        element->detach();
        m_storage->file->touch();
    }
    dest->node->insert(std::move(copy));
    dest->file->touch();
    return true;
}

std::shared_ptr<Node> TDocFileStorage::openElement(const QString &name, std::uint32_t flags, bool storage)
{
    if (!check())
        return nullptr;
    if (wantsWrite(flags) && !m_storage->writable)
        return fail(STG_E_ACCESSDENIED), nullptr;
    auto element = m_storage->node->find(name);
    // An element of the other kind counts as not found, so OpenStream on the name of a sub-storage
    // gives STG_E_FILENOTFOUND.
    if (!element || element->isStorage != storage)
        return fail(STG_E_FILENOTFOUND, name), nullptr;
    return element;
}

std::shared_ptr<Node> TDocFileStorage::createElement(const QString &name, std::uint32_t flags, bool storage)
{
    if (!check())
        return nullptr;
    // Reading alone is refused because the handles made for new elements are writable whatever the
    // flags say.
    if (!wantsWrite(flags))
        return fail(STG_E_INVALIDFLAG), nullptr;
    if (!m_storage->writable)
        return fail(STG_E_ACCESSDENIED), nullptr;
    if (const HRESULT hr = kv::docfile::checkElementName(name); hr < 0)
        return fail(hr, name), nullptr;
    if (auto existing = m_storage->node->find(name)) {
        // With STGM_CREATE the existing element goes whatever its kind, a storage with everything
        // in it.
        if (!(flags & STGM_CREATE))
            return fail(STG_E_FILEALREADYEXISTS, name), nullptr;
        m_storage->node->remove(existing.get());
        existing->detach();
    }
    auto element = std::make_shared<Node>();
    element->name = name;
    element->isStorage = storage;
    // The tree and the caller share this one node, so what is later written through the returned
    // handle lands directly in the tree.
    m_storage->node->insert(element);
    m_storage->file->touch();
    return element;
}

std::unique_ptr<TDocFileStream> TDocFileStorage::OpenStream(const QString &streamName, std::uint32_t flags)
{
    auto element = openElement(streamName, flags, false);
    if (!element)
        return nullptr;
    // Write access is set for each handle: a stream opened with STGM_READ refuses writes even when
    // its storage and file are writable.
    return std::make_unique<TDocFileStream>(
        std::make_shared<StreamObject>(m_storage->file, element, wantsWrite(flags)));
}

std::unique_ptr<TDocFileStream> TDocFileStorage::CreateStream(const QString &streamName, std::uint32_t flags)
{
    auto element = createElement(streamName, flags, false);
    if (!element)
        return nullptr;
    return std::make_unique<TDocFileStream>(std::make_shared<StreamObject>(m_storage->file, element, true));
}

std::unique_ptr<TDocFileStream> TDocFileStorage::OpenCreateStream(const QString &streamName, std::uint32_t openFlags,
                                                                  std::uint32_t createFlags)
{
    // If both attempts fail, sLastError() gives the reason of the creation, as check() clears the
    // one left by the open.
    if (auto s = OpenStream(streamName, openFlags))
        return s;
    return CreateStream(streamName, createFlags);
}

std::unique_ptr<TDocFileStorage> TDocFileStorage::OpenStorage(const QString &storageName, std::uint32_t flags)
{
    auto element = openElement(storageName, flags, true);
    if (!element)
        return nullptr;
    return std::make_unique<TDocFileStorage>(
        std::make_shared<StorageObject>(m_storage->file, element, wantsWrite(flags)));
}

std::unique_ptr<TDocFileStorage> TDocFileStorage::CreateStorage(const QString &storageName, std::uint32_t flags)
{
    auto element = createElement(storageName, flags, true);
    if (!element)
        return nullptr;
    return std::make_unique<TDocFileStorage>(std::make_shared<StorageObject>(m_storage->file, element, true));
}

std::unique_ptr<TDocFileStorage> TDocFileStorage::OpenCreateStorage(const QString &storage, std::uint32_t openFlags,
                                                                    std::uint32_t createFlags)
{
    if (auto s = OpenStorage(storage, openFlags))
        return s;
    return CreateStorage(storage, createFlags);
}

bool TDocFileStorage::EnumElements(const EnumElementsCallBack_Func &enumFunc, void *data)
{
    if (!check())
        return false;
    if (!enumFunc) {
        m_lastError = QStringLiteral("Failed to start enum");
        return false;
    }
    // A snapshot, so the callback may change the storage while we walk.
    std::vector<std::shared_ptr<Node>> children;
    children.reserve(m_storage->node->children.size());
    for (const auto &[key, c] : m_storage->node->children)
        children.push_back(c);
    // The copied pointers keep nodes alive, so an element deleted by the callback is still
    // reported later in the walk, and one added by it is not. Names are read at call time, so a
    // rename shows up at once.
    for (const auto &c : children) {
        if (!enumFunc(c->name, c->isStorage ? STGTY_STORAGE : STGTY_STREAM, data))
            break;
    }
    // Stopping early at the callback's request is still a success.
    return true;
}

bool TDocFileStorage::SetCLSID(const QUuid &CLSID)
{
    if (!check())
        return false;
    if (!m_storage->writable)
        return fail(STG_E_ACCESSDENIED);
    m_storage->node->clsid = CLSID;
    m_storage->file->touch();
    return true;
}

// Works on the file, not on this storage: a commit through any sub-storage writes the changes made
// through all wrappers. For the same reason it tests whether the file is writable and not this
// handle.
bool TDocFileStorage::Commit(std::uint32_t)
{
    if (!check())
        return false;
    if (!m_storage->file->writable())
        return true; // nothing of ours to write
    const HRESULT hr = m_storage->file->writeBack();
    return hr < 0 ? fail(hr, m_storage->file->path()) : true;
}

// ---- TDocFileStream --------------------------------------------------------------

TDocFileStream::TDocFileStream(IStreamPtr stream) : m_stream(std::move(stream))
{
    // The device stays closed without a stream, so the inherited QIODevice reads and writes are
    // refused too.
    if (!m_stream) {
        m_lastError = QStringLiteral("Stream is nil!");
        return;
    }
    // Opened for both directions even on a read-only handle; writeData() and SetSize() enforce the
    // access. Unbuffered matters because several wrappers may share one node: a read buffer could
    // hold bytes that another wrapper has since changed.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TDocFileStream::~TDocFileStream() = default;

bool TDocFileStream::check()
{
    if (!m_stream) {
        m_lastError = QStringLiteral("Stream is nil");
        return false;
    }
    m_lastError.clear();
    if (m_stream->node->detached) {
        fail(STG_E_REVERTED);
        return false;
    }
    return true;
}

void TDocFileStream::fail(HRESULT code)
{
    m_lastError = DocFileErrorText(code, m_stream ? m_stream->node->name : QString());
}

qint64 TDocFileStream::size() const
{
    // Needs no check(), so a detached stream still reports the size of its data and the last error
    // is kept.
    return m_stream ? m_stream->node->data.size() : 0;
}

bool TDocFileStream::seek(qint64 pos)
{
    // Positions stop at 0x7fffffff, the same bound that writeData() and SetSize() put on the size.
    // A position past the end is accepted.
    if (!m_stream || pos < 0 || pos > 0x7fffffff)
        return false;
    return QIODevice::seek(pos);
}

qint64 TDocFileStream::readData(char *data, qint64 maxSize)
{
    if (!check())
        return -1;
    const QByteArray &bytes = m_stream->node->data;
    // QIODevice advances the position after this returns, by the count returned; moving it here
    // would count the bytes twice.
    const qint64 at = pos();
    // Covers a position past the end as well, which would make the length below negative. With 10
    // bytes, position 7 and maxSize 5, the result is 3.
    if (at >= bytes.size())
        return 0;
    const qint64 n = std::min(maxSize, qint64(bytes.size()) - at);
    std::memcpy(data, bytes.constData() + at, size_t(n));
    return n;
}

qint64 TDocFileStream::writeData(const char *data, qint64 maxSize)
{
    if (!check())
        return -1;
    // Both are asked: the handle may be read-only on a writable file.
    if (!m_stream->writable || !m_stream->file->writable()) {
        fail(STG_E_ACCESSDENIED);
        return -1;
    }
    const qint64 at = pos();
    if (at + maxSize > 0x7fffffff) {
        fail(STG_E_INVALIDFUNCTION);
        return -1;
    }
    QByteArray &bytes = m_stream->node->data;
    // With 4 bytes and position 6, writing 3 bytes grows the data to 9, bytes 4 and 5 being zero.
    // A write inside the data overwrites and keeps the size.
    if (at + maxSize > bytes.size())
        bytes.resize(qsizetype(at + maxSize), '\0'); // a gap after the end reads as zeros
    std::memcpy(bytes.data() + at, data, size_t(maxSize));
    m_stream->file->touch();
    return maxSize;
}

qint64 TDocFileStream::Seek(qint64 offset, TSeekOrigin origin)
{
    if (!check())
        return -1;
    qint64 base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning:
        base = 0;
        break;
    case TSeekOrigin::soCurrent:
        base = pos();
        break;
    case TSeekOrigin::soEnd:
        base = size();
        break;
    }
    // With soEnd and offset -4 on a 10-byte stream the target is 6. A target out of range leaves
    // the position where it was.
    const qint64 target = base + offset;
    if (target < 0 || target > 0x7fffffff || !QIODevice::seek(target)) {
        fail(STG_E_INVALIDFUNCTION);
        return -1;
    }
    return target;
}

qint64 TDocFileStream::Read(void *buffer, qint64 count)
{
    if (!check())
        return -1;
    // Tested after check(), so a missing or detached stream gives -1 even for a count of zero.
    if (count <= 0)
        return 0;
    return QIODevice::read(static_cast<char *>(buffer), count);
}

qint64 TDocFileStream::Write(const void *buffer, qint64 count)
{
    if (!check())
        return -1;
    if (count <= 0)
        return 0;
    return QIODevice::write(static_cast<const char *>(buffer), count);
}

bool TDocFileStream::SetSize(qint64 newSize)
{
    if (!check())
        return false;
    if (!m_stream->writable || !m_stream->file->writable()) {
        fail(STG_E_ACCESSDENIED);
        return false;
    }
    if (newSize < 0 || newSize > 0x7fffffff) {
        fail(STG_E_INVALIDFUNCTION);
        return false;
    }
    m_stream->node->data.resize(qsizetype(newSize), '\0');
    m_stream->file->touch();
    // Only shrinking can leave the position outside: at position 50, a new size of 20 moves it to
    // 20. Growing fills with zeros and leaves the position alone.
    if (pos() > newSize)
        QIODevice::seek(newSize);
    return true;
}

QByteArray TDocFileStream::ReadString()
{
    if (!check())
        return QByteArray();
    const qint64 left = size() - pos();
    if (left <= 0)
        return QByteArray();
    // The buffer is left unfilled because the read overwrites it; truncating to the count actually
    // read drops any part that was not.
    QByteArray out(qsizetype(left), Qt::Uninitialized);
    const qint64 n = QIODevice::read(out.data(), left);
    if (n <= 0)
        return QByteArray();
    out.truncate(qsizetype(n));
    return out;
}

qint64 TDocFileStream::WriteString(const QByteArray &bytes)
{
    return Write(bytes.constData(), bytes.size());
}

QString TDocFileStream::GetStreamName()
{
    if (!check())
        return QString();
    return m_stream->node->name;
}
