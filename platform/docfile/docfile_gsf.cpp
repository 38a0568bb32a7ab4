// Reading and writing the compound file format through libgsf. The whole file goes
// through memory in both directions; the callers decide where the bytes go.

#include "docfile_p.h"

#include <QThread>

#include <memory>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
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

void clsidToBytes(const QUuid &id, guint8 *b)
{
    b[0] = guint8(id.data1);
    b[1] = guint8(id.data1 >> 8);
    b[2] = guint8(id.data1 >> 16);
    b[3] = guint8(id.data1 >> 24);
    b[4] = guint8(id.data2);
    b[5] = guint8(id.data2 >> 8);
    b[6] = guint8(id.data3);
    b[7] = guint8(id.data3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = id.data4[i];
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

bool saveChildren(GsfOutfile *dir, const Node &node)
{
    // libgsf keeps the children of a storage in a sorted list and walks it
    // from its head for every new child. Handed over from the last in
    // directory order to the first, each new child goes to the head at once,
    // so a storage of 40,000 streams is written in linear time.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
        const auto &child = *it;
        const QByteArray name = child->name.toUtf8();
        GPtr<GsfOutput> out(gsf_outfile_new_child(dir, name.constData(), child->isStorage));
        if (!out)
            return false;
        bool ok = true;
        if (child->isStorage) {
            if (!child->clsid.isNull()) {
                guint8 id[16];
                clsidToBytes(child->clsid, id);
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), id);
            }
            ok = saveChildren(GSF_OUTFILE(out.get()), *child);
        } else if (!child->data.isEmpty()) {
            ok = gsf_output_write(out.get(), size_t(child->data.size()),
                                  reinterpret_cast<const guint8 *>(child->data.constData()));
        }
        ok = gsf_output_close(out.get()) && ok;
        if (!ok)
            return false;
    }
    return true;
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

HRESULT writeCompoundFile(const Node &root, QByteArray *bytes)
{
    ensureGsf();
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    {
        GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
        if (!ole)
            return STG_E_WRITEFAULT;
        if (!root.clsid.isNull()) {
            guint8 id[16];
            clsidToBytes(root.clsid, id);
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), id);
        }
        const bool ok = saveChildren(ole.get(), root);
        if (!gsf_output_close(GSF_OUTPUT(ole.get())) || !ok)
            return STG_E_WRITEFAULT;
    }
    const gsf_off_t size = gsf_output_size(sink.get());
    const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    if (size < 0 || !data)
        return STG_E_WRITEFAULT;
    *bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!gsf_output_is_closed(sink.get())) // closing the compound file closes its sink too
        gsf_output_close(sink.get());
    return 0;
}

} // namespace kv::docfile
