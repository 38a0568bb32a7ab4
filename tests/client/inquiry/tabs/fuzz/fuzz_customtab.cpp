// The custom tab's layout element as outside input: any XML read as a tab
// element is parsed into controls without a crash, and every control's
// geometry stays what the parser promised (no negative sizes).

#include <tabs/customtab.h>

#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    for (const auto &control : kv::inquiry::ParseCustomTab(doc.documentElement()))
        if (control.geometry.width() < 0 || control.geometry.height() < 0)
            std::abort();
    return 0;
}
