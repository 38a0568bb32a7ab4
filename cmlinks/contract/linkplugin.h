#pragma once

// What an in-process link module (a shared library) exports. The loader
// checks the contract version first and then asks the module for an object of
// the registered class id; the object is deleted through its virtual
// destructor, inside the module. A module never lets an exception out of
// these two functions.
//
//   KV_LINK_MODULE("{5A1E...}", MyLink)   // in one .cpp of the module

#include "orvunknown.h"

#include <QtGlobal>

#include <exception>

// Raised whenever the interfaces change in a way that breaks built modules.
#define KV_LINK_CONTRACT_VERSION 1

extern "C" {
using KvLinkContractVersionFn = int (*)();
// The object for `classId` (a GUID in braces), or nullptr when the module has
// no such class or could not make it.
using KvCreateLinkObjectFn = kv::cmlinks::IOrvUnknown *(*)(const char *classId);
}

#define KV_LINK_MODULE(ClassIdText, Type)                                                          \
    extern "C" Q_DECL_EXPORT int KvLinkContractVersion() { return KV_LINK_CONTRACT_VERSION; }      \
    extern "C" Q_DECL_EXPORT kv::cmlinks::IOrvUnknown *KvCreateLinkObject(const char *classId)     \
    {                                                                                              \
        if (QUuid::fromString(QLatin1StringView(classId)) != QUuid::fromString(QLatin1StringView(ClassIdText))) \
            return nullptr;                                                                        \
        try {                                                                                      \
            return new Type();                                                                     \
        } catch (...) {                                                                            \
            return nullptr;                                                                        \
        }                                                                                          \
    }
