// The host routines every script engine of the client knows, registered from
// the declarations the client itself uses.

#include <client/inquiry/workflow/scriptcache.h>

#include <pascalscript/engine.h>

#include <gtest/gtest.h>

using kv::inquiry::ScriptCache;
using kv::pascalscript::Engine;

namespace {

TEST(ScriptCacheHost, AllDeclarationsRegister)
{
    const QStringList declarations = ScriptCache::hostDeclarations();
    ASSERT_FALSE(declarations.isEmpty());
    Engine e;
    for (const QString &d : declarations) {
        auto r = e.registerFunction(d, [](const QVariantList &) -> kv::Result<QVariant> { return QVariant(); });
        EXPECT_TRUE(r.ok()) << d.toStdString() << ": " << r.error().toStdString();
    }
}

} // namespace
