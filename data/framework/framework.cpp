/*
 * Keeps two lists of named table modules and forwards by-name calls to the module that a search of
 * the list finds. The by-name operations go through GetObjectType, so an unknown name throws
 * before a module is called. The lists have no lock, so registering or clearing must not overlap a
 * lookup on another thread.
 */
#include "framework.h"

#include <QStringList>

#include <vector>

namespace kv::data {

namespace {

struct Entry {
    QString name;
    IOrvRootDMPtr dm;
};

// The data modules of the process by object type and by join name, filled
// at start-up. Constant-initialised, so registering works at any time.
std::vector<Entry> g_objectTypes;
std::vector<Entry> g_joinTypes;

std::vector<Entry> &objectTypes() { return g_objectTypes; }

std::vector<Entry> &joinTypes() { return g_joinTypes; }

// Scans from the front, so with Order and ORDER both registered, the one pushed first answers for
// either spelling. A null result, also given for an entry that holds a null module, becomes the
// callers' "not registered" exception.
IOrvRootDMPtr find(const std::vector<Entry> &registry, const QString &name)
{
    for (const Entry &entry : registry)
        if (QString::compare(entry.name, name, Qt::CaseInsensitive) == 0)
            return entry.dm;
    return nullptr;
}

QStringList names(const std::vector<Entry> &registry)
{
    QStringList result;
    for (const Entry &entry : registry)
        result.append(entry.name);
    return result;
}

} // namespace

void RegisterObjectType(const QString &objectType, IOrvRootDMPtr dm)
{
    // Duplicates are not rejected here: a second entry of the same name is kept and listed by
    // RegisteredObjectTypes, but lookups stop at the first.
    objectTypes().push_back({objectType, std::move(dm)});
}

IOrvRootDMPtr GetObjectType(const QString &objectType)
{
    if (IOrvRootDMPtr dm = find(objectTypes(), objectType))
        return dm;
    throw kv::Exception(QStringLiteral("Object type ") + objectType + QStringLiteral(" not registered."));
}

void RegisterJoinType(const QString &name, IOrvRootDMPtr dm) { joinTypes().push_back({name, std::move(dm)}); }

IOrvRootDMPtr GetJoinType(const QString &name)
{
    if (IOrvRootDMPtr dm = find(joinTypes(), name))
        return dm;
    throw kv::Exception(QStringLiteral("Join type ") + name + QStringLiteral(" not registered."));
}

int CountObjects(const QString &objectType, const QString &where, const QString &expr)
{
    return GetObjectType(objectType)->Count(where, expr);
}

void DeleteObject(const QString &objectType, const IInterfacePtr &obj) { GetObjectType(objectType)->Delete(obj); }

IInterfaceList SelectObjects(const QString &objectType, const QString &where, const QString &orderBy, int top)
{
    return GetObjectType(objectType)->Select(where, orderBy, top, false, QStringLiteral("*"));
}

IInterfacePtr LoadObject(const QString &objectType, int key) { return GetObjectType(objectType)->Load(key); }

IInterfacePtr NewObject(const QString &objectType) { return GetObjectType(objectType)->CreateObject(); }

void SaveObject(const QString &objectType, const IInterfacePtr &obj) { GetObjectType(objectType)->Save(obj); }

void ClearRegistries()
{
    // Only the registry's references are dropped; a module still held elsewhere lives on until its
    // last holder lets go.
    joinTypes().clear();
    objectTypes().clear();
}

QStringList RegisteredObjectTypes() { return names(objectTypes()); }
QStringList RegisteredJoinTypes() { return names(joinTypes()); }

} // namespace kv::data
