// The open compound file: its element tree, its advisory lock and its write-back
// through a temporary file in the same folder.

#include "docfile_p.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::docfile {

// ---- element tree ----------------------------------------------------------

bool directoryLess(const QString &a, const QString &b)
{
    // Length decides before any letter, so "b" sorts before "aa". Past this point both names have
    // the same length, and one index serves both.
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names are mostly ASCII: compared in place, upper-casing letter by letter,
    // which for ASCII is what upper-casing the whole name gives.
    const char16_t *p = reinterpret_cast<const char16_t *>(a.utf16());
    const char16_t *q = reinterpret_cast<const char16_t *>(b.utf16());
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = p[i];
        char16_t y = q[i];
        // Upper-casing outside ASCII can't be done by an offset and may change the length, so the
        // whole names are compared. Both routes must agree on every pair, or lookups in the sorted
        // children would miss elements.
        if (x >= 0x80 || y >= 0x80)
            return a.toUpper() < b.toUpper();
        // Lower-case letters lie 32 above their capitals. "abc" against "ABD" passes A and B as
        // equal and is decided by C before D.
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y) {
            // The rest may still hold a character outside ASCII, which the
            // whole-name comparison would see upper-cased first.
            for (qsizetype k = i + 1; k < a.size(); ++k)
                if (p[k] >= 0x80 || q[k] >= 0x80)
                    return a.toUpper() < b.toUpper();
            return x < y;
        }
    }
    // Names that differ only in the case of ASCII letters end here: neither is less, so they count
    // as the same key.
    return false;
}

HRESULT checkElementName(const QString &name)
{
    // The length is counted in UTF-16 units, as QString counts, so a character outside the basic
    // plane takes two of the 31.
    if (name.isEmpty() || name.size() > 31)
        return STG_E_INVALIDNAME;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('!'))
            return STG_E_INVALIDNAME;
    }
    return 0;
}

std::shared_ptr<Node> Node::find(const QString &childName) const
{
    // The directory order compares names without regard to case; among the
    // names it holds equal, the one equal without regard to case is the one.
    const auto [from, to] = children.equal_range(childName);
    for (auto at = from; at != to; ++at) {
        if (at->second->name.compare(childName, Qt::CaseInsensitive) == 0)
            return at->second;
    }
    return nullptr;
}

void Node::insert(std::shared_ptr<Node> child)
{
    // The key is a copy of the name at this moment. Assigning to the name later doesn't re-sort
    // the node, so a rename has to remove and insert again.
    QString key = child->name;
    children.emplace_hint(children.upper_bound(key), std::move(key), std::move(child));
}

bool Node::remove(const Node *child)
{
    const auto [from, to] = children.equal_range(child->name);
    for (auto at = from; at != to; ++at) {
        // Compares identity, not name, so another element filed under an equal key is never erased
        // in its place. The return follows at once because erasing invalidates the iterator.
        if (at->second.get() == child) {
            children.erase(at);
            return true;
        }
    }
    // Renamed since it was added: look for it everywhere.
    for (auto at = children.begin(); at != children.end(); ++at) {
        if (at->second.get() == child) {
            children.erase(at);
            return true;
        }
    }
    return false;
}

std::shared_ptr<Node> Node::deepCopy() const
{
    auto copy = std::make_shared<Node>();
    copy->name = name;
    copy->isStorage = isStorage;
    copy->data = data;
    copy->clsid = clsid;
    // The children are visited in sorted order, so each copy belongs at the end and the hint
    // spares a search. The detached mark is not copied.
    for (const auto &[key, c] : children)
        copy->children.emplace_hint(copy->children.end(), key, c->deepCopy());
    return copy;
}

void Node::detach()
{
    // Marks the whole subtree, since wrappers may be open on elements deep inside it. The nodes
    // stay linked to each other and keep their data.
    detached = true;
    for (const auto &[key, c] : children)
        c->detach();
}

bool Node::contains(const Node *descendant) const
{
    // A node contains itself; CopyTo and MoveElementTo rely on this to refuse a storage as its own
    // destination.
    if (this == descendant)
        return true;
    return std::any_of(children.begin(), children.end(),
                       [descendant](const auto &c) { return c.second->contains(descendant); });
}

// ---- the file ---------------------------------------------------------------

namespace {

HRESULT fromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    // This is what flock() with LOCK_NB reports when another open file holds a conflicting lock.
    case EWOULDBLOCK:
        return STG_E_SHAREVIOLATION;
    default:
        return STG_E_ACCESSDENIED;
    }
}

bool sameFile(const QByteArray &path, int fd)
{
    struct stat byPath {};
    struct stat byFd {};
    if (::stat(path.constData(), &byPath) != 0 || ::fstat(fd, &byFd) != 0)
        return false;
    // Device and inode together identify a file, whatever it is called. After a rename over the
    // path, the descriptor still refers to the old inode and the two differ. A path that no longer
    // exists also gives false.
    return byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped. An
        // interrupted call is repeated; a result of zero counts as failure, which keeps the loop
        // from spinning.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

bool readAll(int fd, QByteArray *bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > 0x7fffffff)
        return false;
    bytes->resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < bytes->size()) {
        // Reads at an explicit offset, so the descriptor's own position plays no part.
        const ssize_t n = ::pread(fd, bytes->data() + got, size_t(bytes->size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // The file became shorter than fstat() said; the buffer is cut to what was read.
        if (n == 0)
            break;
        got += n;
    }
    bytes->truncate(got);
    return true;
}

} // namespace

HRESULT DocFile::open(const QString &path, std::uint32_t mode, bool create, std::shared_ptr<DocFile> *out)
{
    const std::uint32_t access = mode & 0x3;
    const std::uint32_t share = mode & 0x70;
    // A share value of 0 is accepted and takes the shared lock below. The access value 3 is no
    // mode at all.
    if (access == 0x3 || (share != 0 && share != STGM_SHARE_EXCLUSIVE && share != STGM_SHARE_DENY_NONE &&
                          share != STGM_SHARE_DENY_READ && share != STGM_SHARE_DENY_WRITE))
        return STG_E_INVALIDFLAG;
    if (create && access == STGM_READ)
        return STG_E_INVALIDFLAG;
    if (path.isEmpty())
        return STG_E_INVALIDNAME;

    std::shared_ptr<DocFile> file(new DocFile);
    // Made absolute once, so that a later change of the working directory can't send the
    // write-back elsewhere.
    file->m_path = QFileInfo(path).absoluteFilePath();
    file->m_writable = access != STGM_READ;
    // Kept for the life of the object, because each write-back has to take the same kind of lock
    // on the new file.
    file->m_lockKind = (share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ) ? LOCK_EX : LOCK_SH;
    const QByteArray native = QFile::encodeName(file->m_path);

    // Has to come before the open below, where O_CREAT would make the file and hide whether it was
    // there already.
    if (create && !(mode & STGM_CREATE) && ::access(native.constData(), F_OK) == 0)
        return STG_E_FILEALREADYEXISTS;

    int flags = (file->m_writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    // There is no O_TRUNC: an existing file keeps its contents until the lock is held and the new
    // file is renamed over it. A refused lock therefore costs nothing.
    if (create)
        flags |= O_CREAT;
    // Lock, then make sure the path still names the file we locked: a writer that
    // replaced the file in between leaves us on the old one, so open again.
    for (int round = 0;; ++round) {
        const int fd = ::open(native.constData(), flags, 0666);
        if (fd < 0)
            return fromErrno(errno);
        if (::flock(fd, file->m_lockKind | LOCK_NB) != 0) {
            // Saved first because close() may overwrite errno.
            const int err = errno;
            ::close(fd);
            return fromErrno(err);
        }
        if (sameFile(native, fd)) {
            // From here on the object owns the descriptor, and returning early closes it through
            // the destructor.
            file->m_fd = fd;
            break;
        }
        ::close(fd);
        // Rounds 0 to 8 make nine attempts before a path that keeps being replaced is reported as
        // a sharing conflict.
        if (round == 8)
            return STG_E_SHAREVIOLATION;
    }

    file->m_root = std::make_shared<Node>();
    file->m_root->isStorage = true;
    file->m_root->name = file->m_path;
    if (create) {
        // Without this writeBack() would return at once. Setting it puts an empty compound file on
        // disk before the caller gets the object.
        file->m_dirty = true;
        const HRESULT hr = file->writeBack();
        if (hr < 0)
            return hr;
    } else {
        QByteArray bytes;
        if (!readAll(file->m_fd, &bytes))
            return STG_E_READFAULT;
        const HRESULT hr = file->load(bytes);
        if (hr < 0)
            return hr;
    }
    *out = std::move(file);
    return 0;
}

HRESULT DocFile::load(const QByteArray &bytes)
{
    const HRESULT hr = readCompoundFile(bytes, *m_root);
    // A file that is there but is not a compound file is reported as the
    // platform does: as a file that already exists.
    return hr == STG_E_INVALIDHEADER ? STG_E_FILEALREADYEXISTS : hr;
}

HRESULT DocFile::writeBack()
{
    // Tested before the access, so a file without changes succeeds even when read-only and the
    // destructor can call this unconditionally.
    if (!m_dirty)
        return 0;
    if (!m_writable)
        return STG_E_ACCESSDENIED;
    QByteArray bytes;
    // The new contents are built in memory before the disk is touched, so a failure here leaves
    // nothing to clean up.
    HRESULT hr = writeCompoundFile(*m_root, &bytes);
    if (hr < 0)
        return hr;

    const QFileInfo info(m_path);
    static std::mt19937_64 rng{std::random_device{}()};
    // It must be in the same folder because rename() replaces a file in one step only within one
    // file system. The random part, written in base 36, keeps several writers apart.
    const QString tmpPath = info.absolutePath() + QStringLiteral("/.~%1.%2.tmp")
                                                      .arg(info.fileName())
                                                      .arg(QString::number(rng(), 36));
    const QByteArray tmp = QFile::encodeName(tmpPath);
    const QByteArray native = QFile::encodeName(m_path);

    struct stat st {};
    // The replacement takes over the permission bits of the open file, which a newly created file
    // would otherwise lose.
    const mode_t perms = (m_fd >= 0 && ::fstat(m_fd, &st) == 0) ? (st.st_mode & 07777) : 0666;
    // O_EXCL refuses a name that is already taken. The file is private to its owner until the
    // contents are complete and fchmod() sets the final bits.
    const int fd = ::open(tmp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The file is being created, so ENOENT can only mean that its folder is missing, hence the
    // path error.
    if (fd < 0)
        return fromErrno(errno) == STG_E_FILENOTFOUND ? STG_E_PATHNOTFOUND : fromErrno(errno);
    // The new file is locked before it takes the old one's name, so the file is
    // never unlocked while we have it open.
    bool ok = ::flock(fd, m_lockKind | LOCK_NB) == 0 && writeAll(fd, bytes) && ::fchmod(fd, perms) == 0 &&
              ::fsync(fd) == 0 && ::rename(tmp.constData(), native.constData()) == 0;
    // The chain stops at its first failure. Syncing comes before the rename so that the real name
    // never points to contents not yet on disk, and the rename comes last so that any failure
    // leaves the old file, its descriptor and its lock in place. m_dirty stays set, so a later
    // call tries again.
    if (!ok) {
        ::unlink(tmp.constData());
        ::close(fd);
        return STG_E_WRITEFAULT;
    }
    // Closing the old descriptor gives up its lock, which is why it waits until the locked new
    // file has taken the name.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_dirty = false;
    return 0;
}

DocFile::~DocFile()
{
    // Direct mode: whatever was changed reaches the file when the last object on it
    // goes. A failure here has nobody left to tell; the previous file stays whole.
    if (m_fd >= 0) {
        (void)writeBack();
        ::close(m_fd);
    }
}

} // namespace kv::docfile

QString DocFileErrorText(HRESULT code, const QString &name)
{
    QString text;
    switch (code) {
    case STG_E_INVALIDFUNCTION:
        text = QStringLiteral("Unable to perform requested operation.");
        break;
    case STG_E_FILENOTFOUND:
        text = QStringLiteral("%1 could not be found.");
        break;
    case STG_E_PATHNOTFOUND:
        text = QStringLiteral("The path %1 could not be found.");
        break;
    case STG_E_ACCESSDENIED:
        text = QStringLiteral("Access Denied.");
        break;
    case STG_E_WRITEFAULT:
        text = QStringLiteral("A disk error occurred during a write operation.");
        break;
    case STG_E_READFAULT:
        text = QStringLiteral("A disk error occurred during a read operation.");
        break;
    case STG_E_SHAREVIOLATION:
        text = QStringLiteral("A share violation has occurred.");
        break;
    case STG_E_FILEALREADYEXISTS:
        text = QStringLiteral("%1 already exists.");
        break;
    case STG_E_INVALIDPARAMETER:
        text = QStringLiteral("Invalid parameter error.");
        break;
    case STG_E_INVALIDHEADER:
        text = QStringLiteral("The file %1 is not a valid compound file.");
        break;
    case STG_E_INVALIDNAME:
        text = QStringLiteral("The name %1 is not valid.");
        break;
    case STG_E_INVALIDFLAG:
        text = QStringLiteral("Invalid flag error.");
        break;
    case STG_E_REVERTED:
        text = QStringLiteral("The object has been invalidated by a subsequent revert operation.");
        break;
    default:
        // The cast to unsigned keeps the sign of a failure code out of the digits, and the padding
        // gives eight of them: code 5 becomes "Error 0x00000005".
        return QStringLiteral("Error 0x%1").arg(quint32(code), 8, 16, QLatin1Char('0'));
    }
    // Only texts with a place for the name go through arg(), which warns when there is no marker
    // to replace.
    return text.contains(QLatin1String("%1")) ? text.arg(name) : text;
}
