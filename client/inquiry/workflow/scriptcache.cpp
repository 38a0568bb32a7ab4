/*
 * Compiles script texts on demand and equips each engine with host routines that act on the
 * current TKVScriptEngine. engine() looks a text up by its hash; on a miss, create() builds an
 * engine with its limits and routines, and the compiled engine stays in the map until clear(). The
 * routines refer to the cache's m_current itself, not to its value at registration, so a
 * ContextGuard has to be alive while a script runs.
 */
#include "scriptcache.h"

#include "kvscriptengine.h"

#include <pascalscript/engine.h>

#include <core/softassert.h>

#include <QCryptographicHash>

#include <utility>
#include <vector>

namespace kv::inquiry {

namespace {

using Callback = pascalscript::Engine::HostCallback;

// Runs a host routine on the current context; an exception becomes the
// routine's error, raised in the script.
template <typename F>
Callback bound(TKVScriptEngine *const &current, F f)
{
    // The pointer is captured by reference and read at each call. A captured copy would tie the
    // engine for good to the context, or the null, that was current when it was created.
    return [&current, f](const QVariantList &args) -> Result<QVariant> {
        if (!current)
            return makeError(QStringLiteral("No script context"));
        try {
            return f(*current, args);
        } catch (const Exception &e) {
            return makeError(e.message());
        } catch (const std::exception &e) {
            return makeError(QString::fromUtf8(e.what()));
        }
    };
}

// The host routines every engine knows, by their declarations, bound to the
// context that is current while a script runs.
std::vector<std::pair<const char *, Callback>> hostRoutines(TKVScriptEngine *const &c)
{
    auto text = [](const QVariantList &a, int i) { return a.value(i).toString(); };
    return {
        {"function CMFieldAsBoolean(FieldName:String;bDefault:boolean):Boolean",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.CMFieldAsBoolean(text(a, 0))); })},
        {"function CMFieldAsFloat(Fieldname:String;bDefault:Double):Double",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.CMFieldAsFloat(text(a, 0))); })},
        {"function CMFieldAsDateTime(Fieldname:String;bDefault:TDateTime):TDateTime",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.CMFieldAsDateTime(text(a, 0))); })},
        {"function CMFieldAsInteger(Fieldname:String;bDefault:Integer):integer",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(qlonglong(e.CMFieldAsInteger(text(a, 0)))); })},
        {"function CMFieldAsString(Fieldname:String;bDefault:String):String",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.CMFieldAsString(text(a, 0))); })},
        {"function InqFieldAsString(Fieldname:String):String",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.InqFieldAsString(text(a, 0))); })},
        {"function LookupKVUser(const UserId: String): String",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.LookupKVUser(text(a, 0))); })},
        {"function ConfirmEmail(const Msg: String): Boolean",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.ConfirmEmail(text(a, 0))); })},
        {"procedure EmailTemplateId(TemplateId: Integer; const Subject, EMailAddress: String)",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) {
             e.EmailTemplateId(int(a.value(0).toLongLong()), text(a, 1), text(a, 2));
             return QVariant();
         })},
        {"function LookupSalesperson(const SalesCode: String): String",
         bound(c, [text](TKVScriptEngine &e, const QVariantList &a) { return QVariant(e.LookupSalesperson(text(a, 0))); })},
    };
}

} // namespace

ScriptCache::ScriptCache() = default;
ScriptCache::~ScriptCache() = default;

// Destroys the engines, so references handed out by engine() become invalid; no script may be
// running. The compile count is kept.
void ScriptCache::clear() { m_engines.clear(); }

QStringList ScriptCache::hostDeclarations()
{
    // Only the declarations are read here, so a null context will do; the callbacks that refer to
    // this local are dropped uncalled.
    TKVScriptEngine *const none = nullptr;
    QStringList declarations;
    for (const auto &[declaration, callback] : hostRoutines(none))
        declarations.append(QLatin1String(declaration));
    return declarations;
}

ScriptCache &ScriptCache::shared()
{
    static ScriptCache cache;
    return cache;
}

ScriptCache::ContextGuard::ContextGuard(ScriptCache &cache, TKVScriptEngine &context)
    : m_cache(cache), m_previous(cache.m_current)
{
    // Guards nest: one for B made while A is current switches to B, and its end brings A back. The
    // context is held as a bare pointer and must outlive the guard.
    cache.m_current = &context;
}

ScriptCache::ContextGuard::~ContextGuard() { m_cache.m_current = m_previous; }

std::unique_ptr<pascalscript::Engine> ScriptCache::create()
{
    auto engine = std::make_unique<pascalscript::Engine>();
    engine->setStepLimit(kStepLimit);
    engine->setMaxCallDepth(kMaxCallDepth);
    // Passing the member itself lets the callbacks follow later changes of m_current. The engines
    // must therefore not outlive the cache, which owns them.
    const auto routines = hostRoutines(m_current);
    for (const auto &[declaration, callback] : routines) {
        const Result<void> registered = engine->registerFunction(QLatin1String(declaration), callback);
        // The declarations are fixed texts of this program, so a failure here cannot come from a
        // user's script.
        KV_CHECK(registered.ok());
    }
    return engine;
}

pascalscript::Engine &ScriptCache::engine(const QString &source)
{
    // Any change of the text, even one space, gives another key and so a new compile. The entry of
    // the old text stays until clear().
    const QString key = QString::fromLatin1(QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256).toHex());
    auto found = m_engines.find(key);
    if (found != m_engines.end())
        return *found->second;
    std::unique_ptr<pascalscript::Engine> engine = create();
    // Counted before compiling, so a script that fails counts once, and later requests for the
    // same text do not count.
    ++m_compiles;
    (void)engine->compile(source); // the failure stays readable in compileError()
    // The map holds pointers, so the returned reference stays valid while further scripts are
    // added.
    return *m_engines.emplace(key, std::move(engine)).first->second;
}

} // namespace kv::inquiry
