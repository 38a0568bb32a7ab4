// Writing the compound file format (version 3, 512-byte sectors) straight into
// memory. Every part of the file is laid out once: the sizes of all regions are
// known before a byte is written, each element is visited a fixed number of
// times, and a storage's children form a balanced tree, so a storage of 80,000
// streams costs no more per stream than one of 80.
//
// Layout: header, the large streams' sectors, the mini stream (streams under
// 4,096 bytes in 64-byte mini sectors), the mini allocation table, the
// directory, the allocation table and, when it needs more than the header's
// 109 slots, the extra allocation-table index sectors.

#include "docfile_p.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kv::docfile {

namespace {

constexpr quint32 kSectorSize = 512;
constexpr quint32 kMiniSectorSize = 64;
constexpr quint32 kMiniCutoff = 4096;
constexpr quint32 kDirEntrySize = 128;
constexpr quint32 kIdsPerSector = kSectorSize / 4;
constexpr quint32 kHeaderDifatSlots = 109;

constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFatSect = 0xFFFFFFFDu;
constexpr quint32 kDifSect = 0xFFFFFFFCu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;

constexpr quint8 kTypeStorage = 1;
constexpr quint8 kTypeStream = 2;
constexpr quint8 kTypeRoot = 5;
constexpr quint8 kRed = 0;
constexpr quint8 kBlack = 1;

quint32 ceilDiv(quint64 a, quint64 b) { return quint32((a + b - 1) / b); }

void put16(char *p, quint16 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
}

void put32(char *p, quint32 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
    p[2] = char(v >> 16);
    p[3] = char(v >> 24);
}

// Class ids are stored with their first three fields little-endian.
void putClsid(char *p, const QUuid &id)
{
    put32(p, id.data1);
    put16(p + 4, id.data2);
    put16(p + 6, id.data3);
    std::memcpy(p + 8, id.data4, 8);
}

struct Entry {
    const Node *node = nullptr;
    quint32 left = kNoStream;
    quint32 right = kNoStream;
    quint32 child = kNoStream;
    quint8 colour = kBlack;
    quint32 start = kEndOfChain;
};

class Layout {
public:
    explicit Layout(const Node &root)
    {
        m_entries.push_back(Entry{&root});
        addChildren(0);
    }

    std::vector<Entry> &entries() { return m_entries; }

private:
    // Numbers the children of entries[owner] (kept in directory order) and hangs
    // them from it as a balanced tree: the middle one is the subtree's root.
    // Nodes on the deepest level are red, the rest black, so every path from the
    // top down meets the same number of black nodes.
    void addChildren(quint32 owner)
    {
        const Node &node = *m_entries[owner].node;
        if (node.children.empty())
            return;
        const quint32 first = quint32(m_entries.size());
        for (const auto &[key, c] : node.children)
            m_entries.push_back(Entry{c.get()});
        const quint32 n = quint32(node.children.size());
        int height = 0;
        while ((quint64(1) << (height + 1)) <= n) // nodes sit on levels 0 .. floor(log2 n)
            ++height;
        m_entries[owner].child = link(first, 0, n, 0, height);
        for (quint32 i = 0; i < n; ++i) {
            if (m_entries[first + i].node->isStorage)
                addChildren(first + i);
        }
    }

    quint32 link(quint32 first, quint32 lo, quint32 hi, int level, int height)
    {
        if (lo >= hi)
            return kNoStream;
        const quint32 mid = lo + (hi - lo) / 2;
        const quint32 l = link(first, lo, mid, level + 1, height);
        const quint32 r = link(first, mid + 1, hi, level + 1, height);
        Entry &e = m_entries[first + mid];
        e.colour = (level == height && level > 0) ? kRed : kBlack;
        e.left = l;
        e.right = r;
        return first + mid;
    }

    std::vector<Entry> m_entries;
};

} // namespace

HRESULT writeCompoundFile(const Node &root, QByteArray *bytes)
{
    Layout layout(root);
    std::vector<Entry> &entries = layout.entries();
    if (entries.size() >= quint64(kNoStream) / 2)
        return STG_E_WRITEFAULT;

    // Sizes of every region.
    quint64 bigSectors = 0;
    quint64 miniSectors = 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const Node &n = *entries[i].node;
        if (n.isStorage)
            continue;
        const quint64 size = quint64(n.data.size());
        if (size > 0x7fffffffu) // the directory holds a 32-bit size, and the reader takes no more
            return STG_E_WRITEFAULT;
        if (size >= kMiniCutoff)
            bigSectors += ceilDiv(size, kSectorSize);
        else
            miniSectors += ceilDiv(size, kMiniSectorSize);
    }
    const quint64 miniStreamSectors = ceilDiv(miniSectors * kMiniSectorSize, kSectorSize);
    const quint64 miniFatSectors = ceilDiv(miniSectors * 4, kSectorSize);
    const quint64 dirSectors = ceilDiv(quint64(entries.size()) * kDirEntrySize, kSectorSize);
    const quint64 contentSectors = bigSectors + miniStreamSectors + miniFatSectors + dirSectors;
    quint64 fatSectors = 0;
    quint64 difatSectors = 0;
    for (;;) {
        const quint64 f = ceilDiv(contentSectors + fatSectors + difatSectors, kIdsPerSector);
        const quint64 d = f > kHeaderDifatSlots ? ceilDiv(f - kHeaderDifatSlots, kIdsPerSector - 1) : 0;
        if (f == fatSectors && d == difatSectors)
            break;
        fatSectors = f;
        difatSectors = d;
    }
    const quint64 totalSectors = contentSectors + fatSectors + difatSectors;
    const quint64 fileSize = kSectorSize * (1 + totalSectors);
    if (totalSectors >= kDifSect || fileSize > quint64(std::numeric_limits<qsizetype>::max()))
        return STG_E_WRITEFAULT;

    QByteArray out(qsizetype(fileSize), '\0');
    char *const base = out.data();
    auto sector = [base](quint64 s) { return base + kSectorSize * (s + 1); };

    const quint32 miniStreamStart = quint32(bigSectors);
    const quint32 miniFatStart = quint32(miniStreamStart + miniStreamSectors);
    const quint32 dirStart = quint32(miniFatStart + miniFatSectors);
    const quint32 fatStart = quint32(dirStart + dirSectors);
    const quint32 difatStart = quint32(fatStart + fatSectors);

    char *const fat = sector(fatStart);
    std::memset(fat, 0xFF, std::size_t(fatSectors * kSectorSize)); // every sector free until claimed
    auto chain = [fat](quint32 first, quint64 count) {
        for (quint64 k = 0; k < count; ++k)
            put32(fat + 4 * (first + k), k + 1 < count ? quint32(first + k + 1) : kEndOfChain);
    };
    char *const miniFat = sector(miniFatStart);
    std::memset(miniFat, 0xFF, std::size_t(miniFatSectors * kSectorSize));
    char *const miniStream = sector(miniStreamStart);

    // Stream contents.
    quint32 nextBig = 0;
    quint32 nextMini = 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        Entry &e = entries[i];
        const Node &n = *e.node;
        if (n.isStorage || n.data.isEmpty())
            continue;
        const quint64 size = quint64(n.data.size());
        if (size >= kMiniCutoff) {
            const quint32 count = ceilDiv(size, kSectorSize);
            e.start = nextBig;
            std::memcpy(sector(nextBig), n.data.constData(), std::size_t(size));
            chain(nextBig, count);
            nextBig += count;
        } else {
            const quint32 count = ceilDiv(size, kMiniSectorSize);
            e.start = nextMini;
            std::memcpy(miniStream + quint64(kMiniSectorSize) * nextMini, n.data.constData(), std::size_t(size));
            for (quint32 k = 0; k < count; ++k)
                put32(miniFat + 4 * (nextMini + k), k + 1 < count ? nextMini + k + 1 : kEndOfChain);
            nextMini += count;
        }
    }
    chain(miniStreamStart, miniStreamSectors);
    chain(miniFatStart, miniFatSectors);
    chain(dirStart, dirSectors);
    for (quint64 k = 0; k < fatSectors; ++k)
        put32(fat + 4 * (fatStart + k), kFatSect);
    for (quint64 k = 0; k < difatSectors; ++k)
        put32(fat + 4 * (difatStart + k), kDifSect);

    // The directory; unused slots at its end name no element.
    char *const dir = sector(dirStart);
    for (quint64 k = entries.size(); k < dirSectors * (kSectorSize / kDirEntrySize); ++k) {
        char *p = dir + k * kDirEntrySize;
        put32(p + 0x44, kNoStream);
        put32(p + 0x48, kNoStream);
        put32(p + 0x4C, kNoStream);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const Node &n = *e.node;
        char *p = dir + i * kDirEntrySize;
        const QString name = i == 0 ? QStringLiteral("Root Entry") : n.name.left(31);
        std::memcpy(p, name.utf16(), std::size_t(name.size()) * 2);
        put16(p + 0x40, quint16((name.size() + 1) * 2));
        p[0x42] = char(i == 0 ? kTypeRoot : n.isStorage ? kTypeStorage : kTypeStream);
        p[0x43] = char(e.colour);
        put32(p + 0x44, e.left);
        put32(p + 0x48, e.right);
        put32(p + 0x4C, e.child);
        if (n.isStorage)
            putClsid(p + 0x50, n.clsid);
        if (i == 0) {
            put32(p + 0x74, miniSectors ? miniStreamStart : kEndOfChain);
            put32(p + 0x78, quint32(miniSectors * kMiniSectorSize));
        } else if (!n.isStorage) {
            put32(p + 0x74, e.start);
            put32(p + 0x78, quint32(n.data.size()));
        }
    }

    // The header and the index of the allocation table's sectors.
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(base, signature, 8);
    put16(base + 0x18, 0x003E); // minor version
    put16(base + 0x1A, 0x0003); // major version: 512-byte sectors
    put16(base + 0x1C, 0xFFFE); // little-endian
    put16(base + 0x1E, 9);      // sector shift
    put16(base + 0x20, 6);      // mini sector shift
    put32(base + 0x2C, quint32(fatSectors));
    put32(base + 0x30, dirStart);
    put32(base + 0x38, kMiniCutoff);
    put32(base + 0x3C, miniFatSectors ? miniFatStart : kEndOfChain);
    put32(base + 0x40, quint32(miniFatSectors));
    put32(base + 0x44, difatSectors ? difatStart : kEndOfChain);
    put32(base + 0x48, quint32(difatSectors));
    std::memset(base + 0x4C, 0xFF, kHeaderDifatSlots * 4);
    for (quint64 k = 0; k < fatSectors; ++k) {
        const quint32 id = quint32(fatStart + k);
        if (k < kHeaderDifatSlots) {
            put32(base + 0x4C + 4 * k, id);
            continue;
        }
        const quint64 rest = k - kHeaderDifatSlots;
        char *const d = sector(difatStart + rest / (kIdsPerSector - 1));
        put32(d + 4 * (rest % (kIdsPerSector - 1)), id);
    }
    for (quint64 k = 0; k < difatSectors; ++k) {
        char *const d = sector(difatStart + k);
        const quint64 used = std::min<quint64>(kIdsPerSector - 1, fatSectors - kHeaderDifatSlots - k * (kIdsPerSector - 1));
        std::memset(d + 4 * used, 0xFF, std::size_t((kIdsPerSector - 1 - used) * 4));
        put32(d + 4 * (kIdsPerSector - 1), k + 1 < difatSectors ? quint32(difatStart + k + 1) : kEndOfChain);
    }

    *bytes = std::move(out);
    return 0;
}

} // namespace kv::docfile
