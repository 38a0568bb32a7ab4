// Reading the compound file format through libgsf. The whole file goes through
// memory; the caller decides where the bytes come from. Writing is ours
// (docfile_writer.cpp).

#include "docfile_p.h"

#include <QThread>

#include <memory>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace kv::docfile {

namespace {

void ensureGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // The reader logs each defect of a damaged file it meets; the failure
        // reaches our caller as a result, so these lines are only noise.
        g_log_set_handler("libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                          [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    });
}

// Class ids are stored with their first three fields little-endian.
QUuid clsidFromBytes(const guint8 *b)
{
    const uint d1 = uint(b[0]) | uint(b[1]) << 8 | uint(b[2]) << 16 | uint(b[3]) << 24;
    const ushort d2 = ushort(b[4] | b[5] << 8);
    const ushort d3 = ushort(b[6] | b[7] << 8);
    return QUuid(d1, d2, d3, b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

struct Unref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref>;

// Storages nest as deep as the file says; the format limits a directory to a few
// million entries, so the depth is bounded, but a crafted file must not exhaust
// the stack either.
constexpr int kMaxDepth = 256;

HRESULT loadChildren(GsfInfile *dir, Node &node, int depth)
{
    if (depth > kMaxDepth)
        return STG_E_INVALIDHEADER;
    const int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        GPtr<GsfInput> child(gsf_infile_child_by_index(dir, i));
        const char *name = gsf_infile_name_by_index(dir, i);
        if (!child || !name)
            return STG_E_READFAULT;
        auto element = std::make_shared<Node>();
        element->name = QString::fromUtf8(name);
        GsfInfile *asDir = GSF_IS_INFILE(child.get()) ? GSF_INFILE(child.get()) : nullptr;
        if (asDir && gsf_infile_num_children(asDir) >= 0) {
            element->isStorage = true;
            guint8 id[16];
            if (GSF_IS_INFILE_MSOLE(asDir) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(asDir), id))
                element->clsid = clsidFromBytes(id);
            const HRESULT hr = loadChildren(asDir, *element, depth + 1);
            if (hr < 0)
                return hr;
        } else {
            const gsf_off_t size = gsf_input_size(child.get());
            if (size < 0 || size > 0x7fffffff)
                return STG_E_READFAULT;
            element->data.resize(qsizetype(size));
            if (size > 0 && !gsf_input_read(child.get(), size_t(size), reinterpret_cast<guint8 *>(element->data.data())))
                return STG_E_READFAULT;
        }
        if (node.find(element->name))
            continue; // a damaged directory may list a name twice: the first one wins
        node.insert(std::move(element));
    }
    return 0;
}

} // namespace

HRESULT readCompoundFileHere(const QByteArray &bytes, Node &root);

// libgsf reads a directory by recursing along its sibling links, one frame
// per element: a storage of tens of thousands of streams (an attachment
// archive of a message with 20,000 attachments) would overflow an ordinary
// thread's stack. The reading runs on a thread of its own whose stack is
// large enough; the memory is only reserved, and used as deep as needed.
HRESULT readCompoundFile(const QByteArray &bytes, Node &root)
{
    HRESULT hr = STG_E_READFAULT;
    std::unique_ptr<QThread> reader(QThread::create([&] { hr = readCompoundFileHere(bytes, root); }));
    reader->setStackSize(1024u * 1024u * 1024u);
    reader->start();
    reader->wait();
    return hr;
}

HRESULT readCompoundFileHere(const QByteArray &bytes, Node &root)
{
    ensureGsf();
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8 *>(bytes.constData()), bytes.size(), FALSE));
    GError *err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    if (err)
        g_error_free(err);
    if (!ole)
        return STG_E_INVALIDHEADER;
    root.isStorage = true;
    guint8 id[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), id))
        root.clsid = clsidFromBytes(id);
    return loadChildren(ole.get(), root, 0);
}

} // namespace kv::docfile
