#pragma once

#include <QIODevice>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>

// Compound files (structured storage: named streams and named sub-storages in one
// file, in the compound file binary format that Windows' structured storage reads
// and writes). TDocFileStorage wraps a storage and TDocFileStream a stream; three
// functions open or create a file. Every operation reports success through its
// result and keeps the text of the last failure in sLastError(), so callers never
// handle exceptions from here.
//
// How files are kept on this platform (libgsf reads and writes the format):
// - Opening reads the whole file into memory; every change is made there, and the
//   file is written back whole, under a temporary name in the same folder that is
//   then renamed over it, when the last object that refers to the file or to one of
//   its elements is destroyed, and at every Commit(). A program that dies before
//   that leaves the previous version of the file intact, never a torn one.
// - Sharing modes are kept with an advisory lock on the file: STGM_SHARE_EXCLUSIVE
//   and STGM_SHARE_DENY_READ take it exclusively, every other mode shared, without
//   waiting; a refusal is STG_E_SHAREVIOLATION. The lock moves to the new file with
//   each write-back, so the file is never unlocked while it is open. Two writers
//   that both admit others each write their own copy back, the last one to close
//   winning; open for writing with STGM_SHARE_EXCLUSIVE, as the system does.
// - Element names follow the format's rules: at most 31 characters, none of
//   "/ \ : !", compared ignoring case; elements are listed in the format's
//   directory order (shorter names first, then by upper-cased name).

using HRESULT = std::int32_t;

// Storage mode flags (values as the format's platform defines them).
constexpr std::uint32_t STGM_READ = 0x0;
constexpr std::uint32_t STGM_WRITE = 0x1;
constexpr std::uint32_t STGM_READWRITE = 0x2;
constexpr std::uint32_t STGM_SHARE_DENY_NONE = 0x40;
constexpr std::uint32_t STGM_SHARE_DENY_READ = 0x30;
constexpr std::uint32_t STGM_SHARE_DENY_WRITE = 0x20;
constexpr std::uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
constexpr std::uint32_t STGM_CREATE = 0x1000;
constexpr std::uint32_t STGM_DIRECT = 0x0;

// Element types reported by EnumElements.
constexpr std::uint32_t STGTY_STORAGE = 1;
constexpr std::uint32_t STGTY_STREAM = 2;

// MoveElementTo flags.
constexpr std::uint32_t STGMOVE_MOVE = 0;
constexpr std::uint32_t STGMOVE_COPY = 1;

// Commit flags (accepted; every commit writes the whole file).
constexpr std::uint32_t STGC_DEFAULT = 0;

// Failure codes reported (their texts go to sLastError).
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = HRESULT(0x80030003u);
constexpr HRESULT STG_E_ACCESSDENIED = HRESULT(0x80030005u);
constexpr HRESULT STG_E_WRITEFAULT = HRESULT(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = HRESULT(0x8003001Eu);
constexpr HRESULT STG_E_SHAREVIOLATION = HRESULT(0x80030020u);
constexpr HRESULT STG_E_FILEALREADYEXISTS = HRESULT(0x80030050u);
constexpr HRESULT STG_E_INVALIDPARAMETER = HRESULT(0x80030057u);
constexpr HRESULT STG_E_INVALIDHEADER = HRESULT(0x800300FBu);
constexpr HRESULT STG_E_INVALIDNAME = HRESULT(0x800300FCu);
constexpr HRESULT STG_E_INVALIDFLAG = HRESULT(0x800300FFu);
constexpr HRESULT STG_E_REVERTED = HRESULT(0x80030102u);

// The system's message text for a failure code; `name` fills the "%1" of the
// texts that name an element or file.
QString DocFileErrorText(HRESULT code, const QString &name = QString());

namespace kv::docfile {
class StorageObject; // a storage of an open compound file (shared by wrappers)
class StreamObject;  // a stream of an open compound file
struct Node;        // an element (stream or storage) of an open compound file
} // namespace kv::docfile

// The "interfaces" the wrappers hold; null is allowed.
using IStoragePtr = std::shared_ptr<kv::docfile::StorageObject>;
using IStreamPtr = std::shared_ptr<kv::docfile::StreamObject>;

// Called for each element: its name, its type (STGTY_*) and the caller's pointer;
// return true to go on, false to stop.
using EnumElementsCallBack_Func = std::function<bool(const QString &elementName, std::uint32_t type, void *data)>;

class TDocFileStream;

// A storage: the root of a compound file or a sub-storage in it. The object holds
// one reference to its storage; the caller owns the objects returned by the open
// and create operations.
class TDocFileStorage {
public:
    // A null storage sets sLastError to "Storage is nil".
    explicit TDocFileStorage(IStoragePtr storage);
    ~TDocFileStorage();
    TDocFileStorage(const TDocFileStorage &) = delete;
    TDocFileStorage &operator=(const TDocFileStorage &) = delete;

    const IStoragePtr &Storage() const { return m_storage; }
    const QString &sLastError() const { return m_lastError; }

    // The storage's name (for the root: the file's full path); empty on failure.
    QString GetStorageName();
    // The storage's class id; the null id when there is no storage.
    QUuid GetStorageCLSID();
    // The class id as text in braces, e.g. {9f08d7bc-6c94-4f33-9681-a0526208011d}.
    QString GetStorageCLSID_string();

    bool DeleteElement(const QString &elementName);
    bool RenameElement(const QString &oldName, const QString &newName);
    // Copies every element (and the class id) into `destStorage`: streams of the same
    // name are replaced, storages of the same name merged.
    bool CopyTo(TDocFileStorage *destStorage);
    // Moves (STGMOVE_MOVE) or copies (STGMOVE_COPY) one element into `destStorage`
    // under `newName`.
    bool MoveElementTo(const QString &name, TDocFileStorage *destStorage, const QString &newName, std::uint32_t flags);

    // nullptr on failure (reason in sLastError). STGM_CREATE replaces an element of
    // that name; without it an existing name fails.
    std::unique_ptr<TDocFileStream> OpenStream(const QString &streamName, std::uint32_t flags);
    std::unique_ptr<TDocFileStream> CreateStream(const QString &streamName, std::uint32_t flags);
    std::unique_ptr<TDocFileStream> OpenCreateStream(const QString &streamName, std::uint32_t openFlags,
                                                     std::uint32_t createFlags);
    std::unique_ptr<TDocFileStorage> OpenStorage(const QString &storageName, std::uint32_t flags);
    std::unique_ptr<TDocFileStorage> CreateStorage(const QString &storageName, std::uint32_t flags);
    std::unique_ptr<TDocFileStorage> OpenCreateStorage(const QString &storage, std::uint32_t openFlags,
                                                       std::uint32_t createFlags);

    // Calls enumFunc for each element in directory order until it returns false.
    // False (with "Failed to start enum") only when there is nothing to enumerate.
    bool EnumElements(const EnumElementsCallBack_Func &enumFunc, void *data);
    bool SetCLSID(const QUuid &CLSID);
    // Writes the whole file now.
    bool Commit(std::uint32_t flag = STGC_DEFAULT);

private:
    bool check();
    bool fail(HRESULT code, const QString &name = QString());
    // The element (a stream, or with `storage` a sub-storage) to open, and a
    // new one to create; nullptr after recording the failure.
    std::shared_ptr<kv::docfile::Node> openElement(const QString &name, std::uint32_t flags, bool storage);
    std::shared_ptr<kv::docfile::Node> createElement(const QString &name, std::uint32_t flags, bool storage);

    IStoragePtr m_storage;
    QString m_lastError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A stream in a compound file, usable wherever a QIODevice is expected (it is
// opened on construction when the stream is present; random access, unbuffered).
class TDocFileStream : public QIODevice {
    Q_OBJECT
public:
    // A null stream sets sLastError to "Stream is nil!".
    explicit TDocFileStream(IStreamPtr stream);
    ~TDocFileStream() override;

    const IStreamPtr &OleStream() const { return m_stream; }
    const QString &sLastError() const { return m_lastError; }

    // The new position, or -1.
    qint64 Seek(qint64 offset, TSeekOrigin origin);
    // The number of bytes read / written, or -1.
    qint64 Read(void *buffer, qint64 count);
    qint64 Write(const void *buffer, qint64 count);
    // Sets the stream's size; a position beyond the new end moves to the end.
    bool SetSize(qint64 newSize);
    // The bytes from the position to the end; empty when none are left or on failure.
    QByteArray ReadString();
    // Writes every byte at the position; the number written, or -1.
    qint64 WriteString(const QByteArray &bytes);
    QString GetStreamName();

    // QIODevice
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    bool check();
    void fail(HRESULT code);

    IStreamPtr m_stream;
    QString m_lastError;
};

// Open an existing compound file / create one (with STGM_CREATE an existing file
// is replaced; without it an existing file fails) / open, else create. Each
// returns a new root storage, or nullptr when the file could not be had.
std::unique_ptr<TDocFileStorage> OpenDocFile(const QString &fileName, std::uint32_t mode);
std::unique_ptr<TDocFileStorage> CreateDocFile(const QString &fileName, std::uint32_t mode);
std::unique_ptr<TDocFileStorage> OpenCreateDocFile(const QString &fileName, std::uint32_t openMode,
                                                   std::uint32_t createMode);

// The same opening with the failure code kept (the functions above store none).
HRESULT OpenDocFileEx(const QString &fileName, std::uint32_t mode, bool create, IStoragePtr *out);
