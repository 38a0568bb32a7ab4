#pragma once

// The process-wide registries that reach a table module by its object-type
// name (tables) or join-type name (views), and the by-name operations on them.
// Filled once at start-up; lookups ignore case and the first registration of a
// name wins.

#include "orvdmframework.h"

namespace kv::data {

void RegisterObjectType(const QString &objectType, IOrvRootDMPtr dm);
IOrvRootDMPtr GetObjectType(const QString &objectType);
void RegisterJoinType(const QString &name, IOrvRootDMPtr dm);
IOrvRootDMPtr GetJoinType(const QString &name);

int CountObjects(const QString &objectType, const QString &where, const QString &expr);
void DeleteObject(const QString &objectType, const IInterfacePtr &obj);
IInterfaceList SelectObjects(const QString &objectType, const QString &where, const QString &orderBy, int top);
IInterfacePtr LoadObject(const QString &objectType, int key);
IInterfacePtr NewObject(const QString &objectType);
void SaveObject(const QString &objectType, const IInterfacePtr &obj);

// Empties the join-type registry, then the object-type registry (program end).
void ClearRegistries();

// The names registered so far, in registration order.
QStringList RegisteredObjectTypes();
QStringList RegisteredJoinTypes();

} // namespace kv::data
