// The libpq functions the PostgreSQL session calls, loaded on first use.
//
// Loading libpq with the program costs every start some 7 ms (it brings some
// twenty libraries of its own: Kerberos, LDAP, GnuTLS, ...), which a program
// that works on SQLite, or none, never needs. Each function here has libpq's
// own declaration; the first call loads "libpq.so.5" and looks all of them up
// at once; after that a call costs what a call through the dynamic linker's
// table costs. A function of libpq called elsewhere in platform/db and missing
// here still links (against libpq itself, only then loaded at start).

#include "lazylibpq_p.h"

#include <libpq-fe.h>

#include <QByteArray>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

// This one list produces both the pointer table and the lookups, so the two cannot drift apart. A
// new function needs an entry here and a forwarding definition in the extern "C" block below. Each
// entry is mandatory: if the library lacks one of them, loading fails as a whole.
#define KV_LIBPQ_FUNCTIONS(X)                                                                                          \
    X(PQclear)                                                                                                         \
    X(PQcmdTuples)                                                                                                     \
    X(PQconnectdbParams)                                                                                               \
    X(PQdescribePrepared)                                                                                              \
    X(PQenterPipelineMode)                                                                                             \
    X(PQerrorMessage)                                                                                                  \
    X(PQexec)                                                                                                          \
    X(PQexecParams)                                                                                                    \
    X(PQexecPrepared)                                                                                                  \
    X(PQexitPipelineMode)                                                                                              \
    X(PQfinish)                                                                                                        \
    X(PQfname)                                                                                                         \
    X(PQfreemem)                                                                                                       \
    X(PQftable)                                                                                                        \
    X(PQftype)                                                                                                         \
    X(PQgetResult)                                                                                                     \
    X(PQgetisnull)                                                                                                     \
    X(PQgetlength)                                                                                                     \
    X(PQgetvalue)                                                                                                      \
    X(PQnfields)                                                                                                       \
    X(PQntuples)                                                                                                       \
    X(PQpipelineSync)                                                                                                  \
    X(PQprepare)                                                                                                       \
    X(PQresultErrorField)                                                                                              \
    X(PQresultErrorMessage)                                                                                            \
    X(PQresultStatus)                                                                                                  \
    X(PQsendPrepare)                                                                                                   \
    X(PQsendQueryPrepared)                                                                                             \
    X(PQsetNoticeReceiver)                                                                                             \
    X(PQstatus)                                                                                                        \
    X(PQtransactionStatus)                                                                                             \
    X(PQunescapeBytea)

namespace {

// Holds one pointer per listed function, each null until load() has published a complete table.
struct Api {
// The type is taken from the declaration in libpq-fe.h, so a pointer always has the signature the
// compiler knows. The "::" is needed because the member has the same name as the function.
#define KV_LIBPQ_POINTER(name) decltype(&::name) name = nullptr;
    KV_LIBPQ_FUNCTIONS(KV_LIBPQ_POINTER)
#undef KV_LIBPQ_POINTER
};

// Written once, inside load(), before g_loaded turns true, and not changed after that. Threads
// that have seen g_loaded as true can therefore read it without a lock.
Api g_api;
std::atomic<bool> g_loaded{false};
std::once_flag g_once;
// Read only after load() has returned, which guarantees that the single attempt is over; it stays
// empty when loading succeeded.
QByteArray g_error; // set once, when loading failed

// Makes one attempt per process. Threads that arrive during it wait in call_once, and later calls
// return at once. A failure returns normally from the lambda, so it counts as done and is not
// tried again: installing the library helps only after a restart.
void load()
{
    std::call_once(g_once, [] {
        // RTLD_LOCAL keeps the library's symbols out of the global scope, where the same names are
        // already defined by the functions below. The lookups go through this handle and so find
        // the library's own versions.
        void *handle = ::dlopen("libpq.so.5", RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            // Reading dlerror() also clears it, so the text is fetched once and kept; it may be
            // null, hence the fallback.
            const char *why = ::dlerror();
            g_error = QByteArray("The PostgreSQL client library cannot be loaded: ") + (why ? why : "libpq.so.5");
            return;
        }
        // Filled locally first, so that g_api never holds a table with gaps.
        Api api;
        bool complete = true;
// #name turns the entry into the string that dlsym needs and that the message shows. The lookups
// carry on after a miss, but `complete` is already false by then, so the message names the first
// missing function in list order.
#define KV_LIBPQ_LOOKUP(name)                                                                                          \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(handle, #name));                                           \
    if (!api.name && complete) {                                                                                       \
        complete = false;                                                                                              \
        g_error = QByteArray("The PostgreSQL client library has no function " #name ".");                               \
    }
        KV_LIBPQ_FUNCTIONS(KV_LIBPQ_LOOKUP)
#undef KV_LIBPQ_LOOKUP
        if (!complete) {
            ::dlclose(handle);
            return;
        }
        // The handle is not closed on success, because the pointers copied here must stay valid
        // until the process ends.
        g_api = api;
        // The release store comes after the copy and pairs with the acquire loads elsewhere:
        // whoever reads true also sees the filled g_api. Setting the flag first would let another
        // thread call through a null pointer.
        g_loaded.store(true, std::memory_order_release);
    });
}

// Kept out of line so that api() stays small where it is inlined. It ends the program because
// forwarders such as PQclear have no return value through which a failed load could be reported.
[[gnu::noinline, gnu::cold]] void loadOrEnd()
{
    load();
    if (!g_loaded.load(std::memory_order_acquire)) {
        std::fprintf(stderr, "%s\n", g_error.constData());
        std::abort();
    }
}

// For every function but the one that opens a connection: it is only ever
// called with what that one returned, so the library is there. Once loaded,
// a call costs a test and a jump more than a direct one.
inline const Api &api()
{
    // The flag is tested on each call, but load() and its once_flag are reached only while it is
    // still false.
    if (!g_loaded.load(std::memory_order_acquire)) [[unlikely]]
        loadOrEnd();
    return g_api;
}

} // namespace

namespace kv::db::detail {

// May itself trigger the loading, so it can be asked before any connection is tried. An empty text
// means that the library is ready.
QString libpqLoadError()
{
    load();
    return QString::fromUtf8(g_error);
}

} // namespace kv::db::detail

extern "C" {

// Does not go through api(), which would abort: a missing library has to be an ordinary failure to
// connect. libpq also returns null itself when it runs out of memory, so a null with an empty
// libpqLoadError() means that case.
PGconn *PQconnectdbParams(const char *const *keywords, const char *const *values, int expand_dbname)
{
    load();
    if (!g_loaded.load(std::memory_order_acquire))
        return nullptr; // the session reports libpqLoadError()
    return g_api.PQconnectdbParams(keywords, values, expand_dbname);
}

// In each forwarder the name after api() is the table's member, not the function being defined, so
// nothing calls itself. If loading failed, even PQfinish(nullptr), harmless in libpq itself, ends
// the program here, so a null connection must be tested before it is passed on.
void PQfinish(PGconn *conn) { api().PQfinish(conn); }
ConnStatusType PQstatus(const PGconn *conn) { return api().PQstatus(conn); }
PGTransactionStatusType PQtransactionStatus(const PGconn *conn) { return api().PQtransactionStatus(conn); }
char *PQerrorMessage(const PGconn *conn) { return api().PQerrorMessage(conn); }
// The library keeps `proc` and `arg` and calls back later, so what `arg` points to must outlive
// the connection.
PQnoticeReceiver PQsetNoticeReceiver(PGconn *conn, PQnoticeReceiver proc, void *arg)
{
    return api().PQsetNoticeReceiver(conn, proc, arg);
}

PGresult *PQexec(PGconn *conn, const char *query) { return api().PQexec(conn, query); }
PGresult *PQexecParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes,
                       const char *const *paramValues, const int *paramLengths, const int *paramFormats,
                       int resultFormat)
{
    return api().PQexecParams(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                              resultFormat);
}
PGresult *PQexecPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues,
                         const int *paramLengths, const int *paramFormats, int resultFormat)
{
    return api().PQexecPrepared(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
PGresult *PQprepare(PGconn *conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes)
{
    return api().PQprepare(conn, stmtName, query, nParams, paramTypes);
}
PGresult *PQdescribePrepared(PGconn *conn, const char *stmt) { return api().PQdescribePrepared(conn, stmt); }
// The PQsend functions return once the request is queued; a return of 1 does not mean that the
// statement succeeded. The outcome comes later through PQgetResult.
int PQsendPrepare(PGconn *conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes)
{
    return api().PQsendPrepare(conn, stmtName, query, nParams, paramTypes);
}
int PQsendQueryPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues,
                        const int *paramLengths, const int *paramFormats, int resultFormat)
{
    return api().PQsendQueryPrepared(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
// A null return marks the end of one statement's results. In pipeline mode more may follow after
// it, so a single null does not mean that the whole pipeline is read.
PGresult *PQgetResult(PGconn *conn) { return api().PQgetResult(conn); }
int PQenterPipelineMode(PGconn *conn) { return api().PQenterPipelineMode(conn); }
int PQexitPipelineMode(PGconn *conn) { return api().PQexitPipelineMode(conn); }
int PQpipelineSync(PGconn *conn) { return api().PQpipelineSync(conn); }

ExecStatusType PQresultStatus(const PGresult *res) { return api().PQresultStatus(res); }
char *PQresultErrorMessage(const PGresult *res) { return api().PQresultErrorMessage(res); }
char *PQresultErrorField(const PGresult *res, int fieldcode) { return api().PQresultErrorField(res, fieldcode); }
// The count comes as text, and as an empty string for commands that affect no rows, so it has to
// be converted with a check.
char *PQcmdTuples(PGresult *res) { return api().PQcmdTuples(res); }
int PQntuples(const PGresult *res) { return api().PQntuples(res); }
int PQnfields(const PGresult *res) { return api().PQnfields(res); }
char *PQfname(const PGresult *res, int field_num) { return api().PQfname(res, field_num); }
Oid PQftable(const PGresult *res, int field_num) { return api().PQftable(res, field_num); }
Oid PQftype(const PGresult *res, int field_num) { return api().PQftype(res, field_num); }
// The returned pointer lies inside the result and is dangling after PQclear. An SQL NULL gives an
// empty string here just as an empty text does; only PQgetisnull tells them apart.
char *PQgetvalue(const PGresult *res, int tup_num, int field_num) { return api().PQgetvalue(res, tup_num, field_num); }
int PQgetlength(const PGresult *res, int tup_num, int field_num) { return api().PQgetlength(res, tup_num, field_num); }
int PQgetisnull(const PGresult *res, int tup_num, int field_num) { return api().PQgetisnull(res, tup_num, field_num); }
void PQclear(PGresult *res) { api().PQclear(res); }
// Memory handed out by libpq, such as the buffer from PQunescapeBytea, goes back through this
// function so that the library that allocated it also frees it.
void PQfreemem(void *ptr) { api().PQfreemem(ptr); }
// The decoded bytes may contain zeros, so their length has to be taken from `retbuflen` and not
// from strlen. A null return means that decoding failed.
unsigned char *PQunescapeBytea(const unsigned char *strtext, size_t *retbuflen)
{
    return api().PQunescapeBytea(strtext, retbuflen);
}

} // extern "C"
