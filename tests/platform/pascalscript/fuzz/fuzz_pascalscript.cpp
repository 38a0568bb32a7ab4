// libFuzzer target: compile arbitrary text and run what compiles, within
// tight limits. Built only with Clang (see CMakeLists.txt).
#include <pascalscript/engine.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static kv::pascalscript::Engine *engine = [] {
        auto *e = new kv::pascalscript::Engine;
        e->setStepLimit(20000);
        e->setTimeLimit(500);
        e->setMaxCallDepth(200);
        (void)e->registerFunction(QStringLiteral("function InqFieldAsString(Fieldname:String):String"),
                                  [](const QVariantList &a) -> kv::Result<QVariant> { return QVariant(a.value(0).toString()); });
        return e;
    }();
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (engine->compile(source).ok()) {
        (void)engine->run();
        (void)engine->call(QStringLiteral("F"));
    }
    return 0;
}
