/*
 * Seals short texts with one secret key kept in a file, and opens them again. Loading the key
 * creates its file on first use, tightens its permissions and checks its length; the resulting box
 * then shares the key through a pointer. A sealed value is a marker followed by Base64 of nonce,
 * authentication tag and ciphertext, and text without the marker passes through opening unchanged.
 * The free functions at the end load the key anew for each call that needs it.
 */
#include "secretbox.h"

#include <fs/fileresolver.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::secrets {

// Held through a shared_ptr, so the bytes are wiped once, when the last owner lets go.
struct SecretBox::Key {
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Result<void> writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        // write() may take fewer bytes than asked or be interrupted by a signal, so the loop
        // advances by what was accepted and repeats until nothing is left.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return makeError(systemError(errno));
        }
        data += n;
        size -= size_t(n);
    }
    return {};
}

// Creates the key file with fresh random bytes. The bytes go to a private
// temporary file first, which is then linked to the final name: link() fails
// when another process made the key in the meantime, and then that key is
// the one every process uses.
Result<void> createKeyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return makeError(QStringLiteral("Cannot create the folder %1 for the secret key.").arg(info.absolutePath()));
    // The temporary file sits beside the final one because link() cannot cross file systems.
    // mkstemp replaces the X's in this buffer, so afterwards it holds the real name for link and
    // unlink.
    QByteArray temp = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data()); // mkstemp creates the file with mode 0600
    if (fd < 0)
        return makeError(QStringLiteral("Cannot create the secret key file %1: %2").arg(path, systemError(errno)));
    std::array<unsigned char, crypto_secretbox_KEYBYTES> key;
    crypto_secretbox_keygen(key.data());
    Result<void> written = writeAll(fd, key.data(), key.size());
    // Wiped before the result is examined, so the error returns below leave no key on the stack
    // either.
    sodium_memzero(key.data(), key.size());
    // The bytes must reach the disk before the final name exists; otherwise a crash could leave a
    // key file with missing content under that name.
    if (written && ::fsync(fd) != 0)
        written = makeError(systemError(errno));
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        return written.failure()
            .reworded(QStringLiteral("Cannot write the secret key file %1: %2").arg(path, written.error()));
    }
    const int linked = ::link(temp.constData(), QFile::encodeName(path).constData());
    // Saved at once, because the unlink that follows may overwrite errno.
    const int linkError = errno;
    ::unlink(temp.constData());
    // EEXIST counts as success: the key just generated is dropped, and the caller goes on to read
    // the file that is already there.
    if (linked != 0 && linkError != EEXIST)
        return makeError(QStringLiteral("Cannot create the secret key file %1: %2").arg(path, systemError(linkError)));
    return {};
}

} // namespace

SecretBox::SecretBox(std::shared_ptr<const Key> key) : m_key(std::move(key)) {}

Result<SecretBox> SecretBox::forServerFolder(const QString &serverFolder)
{
    if (serverFolder.isEmpty())
        return makeError(QStringLiteral("No server folder for the secret key."));
    return fromKeyFile(fs::defaultFileResolver().resolveForWrite(serverFolder, keyFileName()));
}

Result<SecretBox> SecretBox::fromKeyFile(const QString &keyFilePath)
{
    if (!sodiumReady())
        return makeError(QStringLiteral("The encryption library could not be initialised."));
    // Only a shortcut. Two processes can both find the file missing, and link() in createKeyFile
    // then decides whose key stays.
    if (!QFileInfo::exists(keyFilePath)) {
        if (auto created = createKeyFile(keyFilePath); !created)
            return created.failure();
    }
    const QByteArray path = QFile::encodeName(keyFilePath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return makeError(QStringLiteral("Cannot read the secret key file %1: %2").arg(keyFilePath, systemError(errno)));
    struct stat st {};
    // A key that others can read is no secret: take the access away again.
    if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    auto key = std::make_shared<Key>();
    size_t got = 0;
    // Ends with a full key, at end of file or on a read error; the last two leave got too small,
    // which the length check below reports.
    while (got < key->bytes.size()) {
        const ssize_t n = ::read(fd, key->bytes.data() + got, key->bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    unsigned char extra = 0;
    // Tries for one byte beyond the key. With a 32-byte key, a 31-byte file fails on got and a
    // 33-byte file fails here, so only the exact length is accepted.
    const bool longer = ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (got != key->bytes.size() || longer)
        return makeError(QStringLiteral("The secret key file %1 is damaged (it must hold %2 bytes).")
                             .arg(keyFilePath, QString::number(key->bytes.size())));
    return SecretBox(std::move(key));
}

QString SecretBox::protect(const QString &plain) const
{
    // An empty text stays empty and gets no marker, so whether a value is set remains visible in
    // storage.
    if (plain.isEmpty())
        return {};
    QByteArray message = plain.toUtf8();
    // Layout is nonce (24 bytes), tag (16), then ciphertext as long as the text. Five bytes of
    // UTF-8 make 45 sealed bytes, or 60 Base64 characters after the marker.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    // A nonce must not repeat under the same key, so each call draws a new one. Sealing the same
    // text twice therefore gives different strings, which cannot be compared for equality.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), out, m_key->bytes.data());
    sodium_memzero(message.data(), size_t(message.size()));
    return marker() + QString::fromLatin1(sealed.toBase64());
}

Result<QString> SecretBox::reveal(const QString &stored) const
{
    if (!isSealed(stored))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(marker().size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &sealed = decoded.decoded;
    // The size check must come before the subtraction below, which would go negative for shorter
    // input. Exactly 40 bytes passes and leaves an empty message.
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok
        || sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return makeError(QStringLiteral("A protected value is damaged and cannot be read."));
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray message(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // The tag is verified before anything is decrypted, so a wrong key and an altered value fail
    // alike and give the same error.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), in + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), in,
                                   m_key->bytes.data())
        != 0)
        return makeError(QStringLiteral("A protected value cannot be opened with this installation's key."));
    QString plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), size_t(message.size()));
    return plain;
}

Result<QString> protectSecret(const QString &serverFolder, const QString &plain)
{
    // The key is loaded before protect() looks at the text, so even an empty text creates the key
    // file if there is none.
    auto box = SecretBox::forServerFolder(serverFolder);
    if (!box)
        return box.failure();
    return box->protect(plain);
}

Result<QString> revealSecret(const QString &serverFolder, const QString &stored)
{
    if (!SecretBox::isSealed(stored))
        return stored; // a legacy value needs no key (and creates none)
    auto box = SecretBox::forServerFolder(serverFolder);
    if (!box)
        return box.failure();
    return box->reveal(stored);
}

} // namespace kv::secrets
