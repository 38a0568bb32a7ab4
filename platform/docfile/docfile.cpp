#include "docfile.h"

#include "docfile_p.h"

#include <cstring>

using kv::docfile::DocFile;
using kv::docfile::Node;
using kv::docfile::StorageObject;
using kv::docfile::StreamObject;

namespace {

bool wantsWrite(std::uint32_t flags)
{
    return (flags & 0x3) != STGM_READ;
}

} // namespace

// ---- functions ----------------------------------------------------------------

HRESULT OpenDocFileEx(const QString &sFileName, std::uint32_t dwMode, bool create, IStoragePtr *out)
{
    std::shared_ptr<DocFile> file;
    const HRESULT hr = DocFile::open(sFileName, dwMode, create, &file);
    if (hr < 0)
        return hr;
    *out = std::make_shared<StorageObject>(file, file->root(), file->writable());
    return 0;
}

std::unique_ptr<TDocFileStorage> OpenDocFile(const QString &sFileName, std::uint32_t dwMode)
{
    IStoragePtr storage;
    if (OpenDocFileEx(sFileName, dwMode, false, &storage) < 0)
        return nullptr;
    return std::make_unique<TDocFileStorage>(std::move(storage));
}

std::unique_ptr<TDocFileStorage> CreateDocFile(const QString &sFileName, std::uint32_t dwMode)
{
    IStoragePtr storage;
    if (OpenDocFileEx(sFileName, dwMode, true, &storage) < 0)
        return nullptr;
    return std::make_unique<TDocFileStorage>(std::move(storage));
}

std::unique_ptr<TDocFileStorage> OpenCreateDocFile(const QString &sFileName, std::uint32_t dwOpenMode,
                                                   std::uint32_t dwCreateMode)
{
    if (auto s = OpenDocFile(sFileName, dwOpenMode))
        return s;
    return CreateDocFile(sFileName, dwCreateMode);
}

// ---- TDocFileStorage ------------------------------------------------------------

TDocFileStorage::TDocFileStorage(IStoragePtr storage) : FStorage(std::move(storage))
{
    if (!FStorage)
        FsLastError = QStringLiteral("Storage is nil");
}

TDocFileStorage::~TDocFileStorage() = default;

bool TDocFileStorage::check()
{
    if (!FStorage) {
        FsLastError = QStringLiteral("Storage is nil");
        return false;
    }
    FsLastError.clear();
    if (FStorage->node->detached)
        return fail(STG_E_REVERTED);
    return true;
}

bool TDocFileStorage::fail(HRESULT code, const QString &name)
{
    FsLastError = DocFileErrorText(code, name);
    return false;
}

QString TDocFileStorage::GetStorageName()
{
    if (!check())
        return QString();
    return FStorage->node->name;
}

QUuid TDocFileStorage::GetStorageCLSID()
{
    if (!check())
        return QUuid();
    return FStorage->node->clsid;
}

QString TDocFileStorage::GetStorageCLSID_string()
{
    return GetStorageCLSID().toString(QUuid::WithBraces);
}

bool TDocFileStorage::DeleteElement(const QString &sElementName)
{
    if (!check())
        return false;
    if (!FStorage->writable)
        return fail(STG_E_ACCESSDENIED);
    auto element = FStorage->node->find(sElementName);
    if (!element)
        return fail(STG_E_FILENOTFOUND, sElementName);
    FStorage->node->remove(element.get());
    element->detach();
    FStorage->file->touch();
    return true;
}

bool TDocFileStorage::RenameElement(const QString &sOldName, const QString &sNewName)
{
    if (!check())
        return false;
    if (!FStorage->writable)
        return fail(STG_E_ACCESSDENIED);
    if (const HRESULT hr = kv::docfile::checkElementName(sNewName); hr < 0)
        return fail(hr, sNewName);
    auto element = FStorage->node->find(sOldName);
    if (!element)
        return fail(STG_E_FILENOTFOUND, sOldName);
    auto clash = FStorage->node->find(sNewName);
    if (clash && clash != element)
        return fail(STG_E_ACCESSDENIED);
    FStorage->node->remove(element.get());
    element->name = sNewName;
    FStorage->node->insert(element);
    FStorage->file->touch();
    return true;
}

namespace {

// Copies `from`'s elements into `into`: streams replace, storages merge.
void mergeInto(const Node &from, Node &into)
{
    for (const auto &c : from.children) {
        auto existing = into.find(c->name);
        if (existing && existing->isStorage && c->isStorage) {
            if (!c->clsid.isNull())
                existing->clsid = c->clsid;
            mergeInto(*c, *existing);
            continue;
        }
        if (existing) {
            into.remove(existing.get());
            existing->detach();
        }
        into.insert(c->deepCopy());
    }
}

} // namespace

bool TDocFileStorage::CopyTo(TDocFileStorage *DestStorage)
{
    if (!check())
        return false;
    if (!DestStorage || !DestStorage->FStorage) {
        FsLastError = QStringLiteral("Destination Storage is nil");
        return false;
    }
    const auto &dest = DestStorage->FStorage;
    if (dest->node->detached)
        return fail(STG_E_REVERTED);
    if (!dest->writable)
        return fail(STG_E_ACCESSDENIED);
    // Copying into itself or into one of its own storages would never end.
    if (FStorage->node->contains(dest->node.get()))
        return fail(STG_E_ACCESSDENIED);
    const auto snapshot = FStorage->node->deepCopy();
    if (!snapshot->clsid.isNull())
        dest->node->clsid = snapshot->clsid;
    mergeInto(*snapshot, *dest->node);
    dest->file->touch();
    return true;
}

bool TDocFileStorage::MoveElementTo(const QString &sName, TDocFileStorage *DestStorage, const QString &sNewName,
                                    std::uint32_t dwFlags)
{
    if (!check())
        return false;
    if (!DestStorage || !DestStorage->FStorage) {
        FsLastError = QStringLiteral("Destination storage is nil");
        return false;
    }
    if (dwFlags != STGMOVE_MOVE && dwFlags != STGMOVE_COPY)
        return fail(STG_E_INVALIDFLAG);
    const auto &dest = DestStorage->FStorage;
    if (dest->node->detached)
        return fail(STG_E_REVERTED);
    if (!dest->writable || (dwFlags == STGMOVE_MOVE && !FStorage->writable))
        return fail(STG_E_ACCESSDENIED);
    if (const HRESULT hr = kv::docfile::checkElementName(sNewName); hr < 0)
        return fail(hr, sNewName);
    auto element = FStorage->node->find(sName);
    if (!element)
        return fail(STG_E_FILENOTFOUND, sName);
    if (element->contains(dest->node.get()))
        return fail(STG_E_ACCESSDENIED);
    if (dest->node->find(sNewName) && !(dest->node == FStorage->node && sNewName.compare(sName, Qt::CaseInsensitive) == 0))
        return fail(STG_E_FILEALREADYEXISTS, sNewName);
    auto copy = element->deepCopy();
    copy->name = sNewName;
    if (dwFlags == STGMOVE_MOVE) {
        FStorage->node->remove(element.get());
        element->detach();
        FStorage->file->touch();
    }
    dest->node->insert(std::move(copy));
    dest->file->touch();
    return true;
}

std::shared_ptr<Node> TDocFileStorage::openElement(const QString &name, std::uint32_t dwFlags, bool storage)
{
    if (!check())
        return nullptr;
    if (wantsWrite(dwFlags) && !FStorage->writable)
        return fail(STG_E_ACCESSDENIED), nullptr;
    auto element = FStorage->node->find(name);
    if (!element || element->isStorage != storage)
        return fail(STG_E_FILENOTFOUND, name), nullptr;
    return element;
}

std::shared_ptr<Node> TDocFileStorage::createElement(const QString &name, std::uint32_t dwFlags, bool storage)
{
    if (!check())
        return nullptr;
    if (!wantsWrite(dwFlags))
        return fail(STG_E_INVALIDFLAG), nullptr;
    if (!FStorage->writable)
        return fail(STG_E_ACCESSDENIED), nullptr;
    if (const HRESULT hr = kv::docfile::checkElementName(name); hr < 0)
        return fail(hr, name), nullptr;
    if (auto existing = FStorage->node->find(name)) {
        if (!(dwFlags & STGM_CREATE))
            return fail(STG_E_FILEALREADYEXISTS, name), nullptr;
        FStorage->node->remove(existing.get());
        existing->detach();
    }
    auto element = std::make_shared<Node>();
    element->name = name;
    element->isStorage = storage;
    FStorage->node->insert(element);
    FStorage->file->touch();
    return element;
}

std::unique_ptr<TDocFileStream> TDocFileStorage::OpenStream(const QString &sStreamName, std::uint32_t dwFlags)
{
    auto element = openElement(sStreamName, dwFlags, false);
    if (!element)
        return nullptr;
    return std::make_unique<TDocFileStream>(
        std::make_shared<StreamObject>(FStorage->file, element, wantsWrite(dwFlags)));
}

std::unique_ptr<TDocFileStream> TDocFileStorage::CreateStream(const QString &sStreamName, std::uint32_t dwFlags)
{
    auto element = createElement(sStreamName, dwFlags, false);
    if (!element)
        return nullptr;
    return std::make_unique<TDocFileStream>(std::make_shared<StreamObject>(FStorage->file, element, true));
}

std::unique_ptr<TDocFileStream> TDocFileStorage::OpenCreateStream(const QString &sStreamName, std::uint32_t dwOpenFlags,
                                                                  std::uint32_t dwCreateFlags)
{
    if (auto s = OpenStream(sStreamName, dwOpenFlags))
        return s;
    return CreateStream(sStreamName, dwCreateFlags);
}

std::unique_ptr<TDocFileStorage> TDocFileStorage::OpenStorage(const QString &sStorageName, std::uint32_t dwFlags)
{
    auto element = openElement(sStorageName, dwFlags, true);
    if (!element)
        return nullptr;
    return std::make_unique<TDocFileStorage>(
        std::make_shared<StorageObject>(FStorage->file, element, wantsWrite(dwFlags)));
}

std::unique_ptr<TDocFileStorage> TDocFileStorage::CreateStorage(const QString &sStorageName, std::uint32_t dwFlags)
{
    auto element = createElement(sStorageName, dwFlags, true);
    if (!element)
        return nullptr;
    return std::make_unique<TDocFileStorage>(std::make_shared<StorageObject>(FStorage->file, element, true));
}

std::unique_ptr<TDocFileStorage> TDocFileStorage::OpenCreateStorage(const QString &sStorage, std::uint32_t dwOpenFlags,
                                                                    std::uint32_t dwCreateFlags)
{
    if (auto s = OpenStorage(sStorage, dwOpenFlags))
        return s;
    return CreateStorage(sStorage, dwCreateFlags);
}

bool TDocFileStorage::EnumElements(const EnumElementsCallBack_Func &EnumFunc, void *pData)
{
    if (!check())
        return false;
    if (!EnumFunc) {
        FsLastError = QStringLiteral("Failed to start enum");
        return false;
    }
    // A snapshot, so the callback may change the storage while we walk.
    const auto children = FStorage->node->children;
    for (const auto &c : children) {
        if (!EnumFunc(c->name, c->isStorage ? STGTY_STORAGE : STGTY_STREAM, pData))
            break;
    }
    return true;
}

bool TDocFileStorage::SetCLSID(const QUuid &CLSID)
{
    if (!check())
        return false;
    if (!FStorage->writable)
        return fail(STG_E_ACCESSDENIED);
    FStorage->node->clsid = CLSID;
    FStorage->file->touch();
    return true;
}

bool TDocFileStorage::Commit(std::uint32_t)
{
    if (!check())
        return false;
    if (!FStorage->file->writable())
        return true; // nothing of ours to write
    const HRESULT hr = FStorage->file->writeBack();
    return hr < 0 ? fail(hr, FStorage->file->path()) : true;
}

// ---- TDocFileStream --------------------------------------------------------------

TDocFileStream::TDocFileStream(IStreamPtr stream) : FStream(std::move(stream))
{
    if (!FStream) {
        FsLastError = QStringLiteral("Stream is nil!");
        return;
    }
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TDocFileStream::~TDocFileStream() = default;

bool TDocFileStream::check()
{
    if (!FStream) {
        FsLastError = QStringLiteral("Stream is nil");
        return false;
    }
    FsLastError.clear();
    if (FStream->node->detached) {
        fail(STG_E_REVERTED);
        return false;
    }
    return true;
}

void TDocFileStream::fail(HRESULT code)
{
    FsLastError = DocFileErrorText(code, FStream ? FStream->node->name : QString());
}

qint64 TDocFileStream::size() const
{
    return FStream ? FStream->node->data.size() : 0;
}

bool TDocFileStream::seek(qint64 pos)
{
    if (!FStream || pos < 0 || pos > 0x7fffffff)
        return false;
    return QIODevice::seek(pos);
}

qint64 TDocFileStream::readData(char *data, qint64 maxSize)
{
    if (!check())
        return -1;
    const QByteArray &bytes = FStream->node->data;
    const qint64 at = pos();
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
    if (!FStream->writable || !FStream->file->writable()) {
        fail(STG_E_ACCESSDENIED);
        return -1;
    }
    const qint64 at = pos();
    if (at + maxSize > 0x7fffffff) {
        fail(STG_E_INVALIDFUNCTION);
        return -1;
    }
    QByteArray &bytes = FStream->node->data;
    if (at + maxSize > bytes.size())
        bytes.resize(qsizetype(at + maxSize), '\0'); // a gap after the end reads as zeros
    std::memcpy(bytes.data() + at, data, size_t(maxSize));
    FStream->file->touch();
    return maxSize;
}

qint64 TDocFileStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    if (!check())
        return -1;
    qint64 base = 0;
    switch (Origin) {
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
    const qint64 target = base + Offset;
    if (target < 0 || target > 0x7fffffff || !QIODevice::seek(target)) {
        fail(STG_E_INVALIDFUNCTION);
        return -1;
    }
    return target;
}

qint64 TDocFileStream::Read(void *Buffer, qint64 Count)
{
    if (!check())
        return -1;
    if (Count <= 0)
        return 0;
    return QIODevice::read(static_cast<char *>(Buffer), Count);
}

qint64 TDocFileStream::Write(const void *Buffer, qint64 Count)
{
    if (!check())
        return -1;
    if (Count <= 0)
        return 0;
    return QIODevice::write(static_cast<const char *>(Buffer), Count);
}

bool TDocFileStream::SetSize(qint64 NewSize)
{
    if (!check())
        return false;
    if (!FStream->writable || !FStream->file->writable()) {
        fail(STG_E_ACCESSDENIED);
        return false;
    }
    if (NewSize < 0 || NewSize > 0x7fffffff) {
        fail(STG_E_INVALIDFUNCTION);
        return false;
    }
    FStream->node->data.resize(qsizetype(NewSize), '\0');
    FStream->file->touch();
    if (pos() > NewSize)
        QIODevice::seek(NewSize);
    return true;
}

QByteArray TDocFileStream::ReadString()
{
    if (!check())
        return QByteArray();
    const qint64 left = size() - pos();
    if (left <= 0)
        return QByteArray();
    QByteArray out(qsizetype(left), Qt::Uninitialized);
    const qint64 n = QIODevice::read(out.data(), left);
    if (n <= 0)
        return QByteArray();
    out.truncate(qsizetype(n));
    return out;
}

qint64 TDocFileStream::WriteString(const QByteArray &sStr)
{
    return Write(sStr.constData(), sStr.size());
}

QString TDocFileStream::GetStreamName()
{
    if (!check())
        return QString();
    return FStream->node->name;
}
