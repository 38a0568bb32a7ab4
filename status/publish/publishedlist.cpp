/*
 * Converts between a list of file names and a sequence of separately compressed blocks. Writing
 * joins the names into one text and cuts it by size alone, so a name may begin in one block and
 * end in the next. Reading therefore joins the decompressed blocks before it splits the text into
 * names. Both directions call initUcl() first, which sets up the library once per process.
 */
#include "publishedlist.h"

#include <foundation/ansitext.h>

#include <ucl/ucl.h>

#include <QtEndian>

#include <mutex>

namespace kv::status {

namespace {
constexpr int blockSize = 4096;

void initUcl()
{
    static std::once_flag once;
    std::call_once(once, [] { ucl_init(); });
}
} // namespace

QByteArray compressPublishedList(const QStringList &names)
{
    initUcl();
    QByteArray text;
    for (const QString &name : names)
        text += toAnsi(name) + "\r\n";
    QByteArray out;
    // Data that does not compress grows a little; this leaves room for UCL's worst case, 4096 +
    // 512 + 256 = 4864 bytes.
    QByteArray buffer(blockSize + blockSize / 8 + 256, '\0');
    // A text of 10000 bytes gives blocks of 4096, 4096 and 1808; an empty one gives none.
    for (qsizetype at = 0; at < text.size(); at += blockSize) {
        const qsizetype length = std::min<qsizetype>(blockSize, text.size() - at);
        ucl_uint outLength = ucl_uint(buffer.size());
        const int r = ucl_nrv2e_99_compress(reinterpret_cast<const ucl_bytep>(text.constData() + at), ucl_uint(length),
                                            reinterpret_cast<ucl_bytep>(buffer.data()), &outLength, nullptr, 10,
                                            nullptr, nullptr);
        Q_ASSERT(r == UCL_E_OK);
        (void)r;
        char header[4];
        qToLittleEndian<quint32>(quint32(outLength), header);
        out.append(header, 4);
        out.append(buffer.constData(), qsizetype(outLength));
    }
    return out;
}

// Stops at the first block that is cut short or does not decompress, and keeps the text gained so
// far. Empty data counts as complete and gives no names.
QStringList decompressPublishedList(const QByteArray &data, bool *complete)
{
    initUcl();
    QByteArray text;
    qsizetype at = 0;
    bool whole = true;
    QByteArray block(blockSize, '\0');
    while (at < data.size()) {
        if (data.size() - at < 4) {
            whole = false;
            break;
        }
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + at);
        at += 4;
        // The length comes from the file, so it is compared with the bytes left before UCL reads
        // that far.
        if (length > quint32(data.size() - at)) {
            whole = false;
            break;
        }
        // Goes in as the room in `block` and comes back as the bytes produced; a block that would
        // unpack to more than 4096 bytes is an error.
        ucl_uint outLength = blockSize;
        const int r = ucl_nrv2e_decompress_safe_8(reinterpret_cast<const ucl_bytep>(data.constData() + at), length,
                                                  reinterpret_cast<ucl_bytep>(block.data()), &outLength, nullptr);
        if (r != UCL_E_OK) {
            whole = false;
            break;
        }
        text.append(block.constData(), qsizetype(outLength));
        at += length;
    }
    if (complete)
        *complete = whole;
    QStringList names;
    for (const QByteArray &line : text.split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        if (!l.isEmpty())
            names.append(fromAnsi(l));
    }
    return names;
}

} // namespace kv::status
