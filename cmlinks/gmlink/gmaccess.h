#pragma once

// GoldMine's client library, as KvGmLink uses it: the library is found in
// one configured folder (never through the system's library search, so no
// library placed elsewhere is ever loaded), and its 20 "GMW_" entry points
// are bound before any is called. Texts cross as zero-terminated 8-bit
// strings in the system's encoding.

#include <core/result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class QLibrary;

namespace kv::cmlinks::gm {

using GmHandle = std::intptr_t;

// The beginning of every GoldMine error's message.
QString goldMineErrorText(const QString &specific);
inline Error goldMineError(const QString &specific) { return Error{goldMineErrorText(specific), ErrorKind::Refused}; }

// The library names tried, newest first.
QStringList goldMineLibraryNames();

extern "C" {
using GmwLoadBDE = int (*)(const char *, const char *, const char *, const char *, const char *);
using GmwUnloadBDE = int (*)(int);
using GmwDBOpen = GmHandle (*)(const char *);
using GmwDBClose = void (*)(GmHandle);
using GmwDBAppend = int (*)(GmHandle, int);
using GmwDBTop = int (*)(GmHandle);
using GmwDBDelete = void (*)(GmHandle);
using GmwDBReplace = int (*)(GmHandle, const char *, const char *, int);
using GmwDBUnlock = int (*)(GmHandle);
using GmwDBRead = int (*)(GmHandle, const char *, char *, int);
using GmwDBSetOrder = void (*)(GmHandle, const char *);
using GmwDBSeek = int (*)(GmHandle, const char *);
using GmwSetSQLUserPass = int (*)(const char *, const char *);
using GmwDSRange = GmHandle (*)(const char *, const char *, const char *, const char *, const char *, const char *,
                                const char *, const char *);
using GmwDBIsSQL = int (*)();
using GmwDSQuery = GmHandle (*)(const char *, const char *, const char *, const char *);
using GmwDSFetch = int (*)(GmHandle, char *, int, int);
using GmwDSClose = void (*)(GmHandle);
using GmwDBRange = int (*)(GmHandle, const char *, const char *, const char *);
using GmwDBSkip = int (*)(GmHandle, int);
}

// The bound entry points; all null until a library is loaded.
struct GmEntryPoints {
    GmwLoadBDE LoadBDE = nullptr;
    GmwUnloadBDE UnloadBDEEntry = nullptr;
    GmwDBOpen DB_Open = nullptr;
    GmwDBClose DB_Close = nullptr;
    GmwDBAppend DB_Append = nullptr;
    GmwDBTop DB_Top = nullptr;
    GmwDBDelete DB_Delete = nullptr;
    GmwDBReplace DB_Replace = nullptr;
    GmwDBUnlock DB_Unlock = nullptr;
    GmwDBRead DB_Read = nullptr;
    GmwDBSetOrder DB_SetOrder = nullptr;
    GmwDBSeek DB_Seek = nullptr;
    GmwSetSQLUserPass SetSQLUserPass = nullptr;
    GmwDSRange DS_Range = nullptr;
    GmwDBIsSQL DB_IsSQL = nullptr;
    GmwDSQuery DS_Query = nullptr;
    GmwDSFetch DS_Fetch = nullptr;
    GmwDSClose DS_Close = nullptr;
    GmwDBRange DB_Range = nullptr;
    GmwDBSkip DB_Skip = nullptr;
};

// The loaded library and its bound entry points (one per process).
class GmClientLibrary {
public:
    ~GmClientLibrary();

    // Loads the first of the library names found in `folder` and binds every
    // entry point; nothing when a library is loaded already.
    Result<void> load(const QString &folder);
    void unload();
    bool isLoaded() const { return m_library != nullptr; }
    QString libraryName() const { return m_name; }

    GmEntryPoints api;

    // 0 without calling when the entry point is not bound.
    int UnloadBDE() { return api.UnloadBDEEntry ? api.UnloadBDEEntry(0) : 0; }
    // A table handle; an empty name or a zero handle is an error.
    Result<GmHandle> OpenGoldMineTable(const QString &table);

private:
    Result<void> bind();

    QLibrary *m_library = nullptr;
    QString m_name;
};

// Text for the library (and back).
inline QByteArray gmText(const QString &text) { return text.toLocal8Bit(); }

} // namespace kv::cmlinks::gm
