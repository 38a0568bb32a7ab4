/*
 * Finds GoldMine's client library in a given folder, loads it and fills a table of function
 * pointers through which it is called. load must succeed before OpenGoldMineTable is used, because
 * that method calls through the table without testing the pointer. unload empties the table again.
 */
#include "gmaccess.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>

namespace kv::cmlinks::gm {

QString goldMineErrorText(const QString &specific)
{
    return QStringLiteral("Quenlix Kelvaro has encountered a Goldmine error.\n") + specific;
}

// load takes the names in this order and stops at the first that loads, so the order decides which
// library is used when several are installed.
QStringList goldMineLibraryNames()
{
    return {QStringLiteral("GM7S32.DLL"), QStringLiteral("GM6S32.DLL"), QStringLiteral("GM5S32.DLL"),
            QStringLiteral("GM4S32.DLL")};
}

GmClientLibrary::~GmClientLibrary() { unload(); }

// The pointers are reset with the library, so none stays aimed at code that is gone, and UnloadBDE
// then returns 0. A second call finds no library to free, so the destructor may follow an explicit
// unload.
void GmClientLibrary::unload()
{
    if (m_library) {
        m_library->unload();
        delete m_library;
        m_library = nullptr;
    }
    api = GmEntryPoints();
    m_name.clear();
}

Result<void> GmClientLibrary::load(const QString &folder)
{
    // A loaded library stays in use until unload is called, even when another folder is given.
    if (m_library)
        return {};
    if (folder.isEmpty() || !QFileInfo(folder).isAbsolute())
        return Error{QStringLiteral("Unable to locate the Goldmine third party support dll.Make sure that Goldmine has "
                                    "been property installed on this machine"),
                     ErrorKind::NotConfigured};
    for (const QString &name : goldMineLibraryNames()) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile())
            continue;
        auto *library = new QLibrary(path);
        // A file that exists but cannot be loaded is passed over, and the next older name gets its
        // turn.
        if (!library->load()) {
            delete library;
            continue;
        }
        m_library = library;
        m_name = name;
        return bind();
    }
    return Error{QStringLiteral("Unable to locate the Goldmine third party support dll.Make sure that Goldmine has been "
                                "property installed on this machine"),
                 ErrorKind::NotConfigured};
}

Result<void> GmClientLibrary::bind()
{
    Result<void> result;
    // The cast takes its type from the field being filled, so each pointer gets the signature
    // declared for it. After the first missing function the remaining calls return at once, and
    // the error names that first one.
    const auto resolve = [&](auto &entry, const char *name) {
        if (!result.ok())
            return;
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(m_library->resolve(name));
        if (!entry)
            result = Error{QStringLiteral("Function %1 not found in %2\nOS Error #: %3")
                               .arg(QString::fromLatin1(name), m_name)
                               .arg(errno),
                           ErrorKind::NotConfigured};
    };
    resolve(api.LoadBDE, "GMW_LoadBDE");
    resolve(api.UnloadBDEEntry, "GMW_UnloadBDE");
    resolve(api.DB_Open, "GMW_DB_Open");
    resolve(api.DB_Close, "GMW_DB_Close");
    resolve(api.DB_Append, "GMW_DB_Append");
    resolve(api.DB_Top, "GMW_DB_Top");
    resolve(api.DB_Delete, "GMW_DB_Delete");
    resolve(api.DB_Replace, "GMW_DB_Replace");
    resolve(api.DB_Unlock, "GMW_DB_Unlock");
    resolve(api.DB_Read, "GMW_DB_Read");
    resolve(api.DB_SetOrder, "GMW_DB_SetOrder");
    resolve(api.DB_Seek, "GMW_DB_Seek");
    resolve(api.SetSQLUserPass, "GMW_SetSQLUserPass");
    resolve(api.DS_Range, "GMW_DS_Range");
    resolve(api.DB_IsSQL, "GMW_DB_IsSQL");
    resolve(api.DS_Query, "GMW_DS_Query");
    resolve(api.DS_Fetch, "GMW_DS_Fetch");
    resolve(api.DS_Close, "GMW_DS_Close");
    resolve(api.DB_Range, "GMW_DB_Range");
    resolve(api.DB_Skip, "GMW_DB_Skip");
    return result;
}

Result<GmHandle> GmClientLibrary::OpenGoldMineTable(const QString &table)
{
    if (table.isEmpty())
        return Error{QStringLiteral("sTable is empty"), ErrorKind::InvalidInput};
    const GmHandle handle = api.DB_Open(gmText(table).constData());
    // A zero handle is the sign of failure, and that zero is the number shown in the message. On
    // success the caller owns the handle and must pass it to DB_Close.
    if (!handle)
        return goldMineError(QStringLiteral("DBOpen Failure - %1.\nError # %2").arg(table).arg(0));
    return handle;
}

} // namespace kv::cmlinks::gm
