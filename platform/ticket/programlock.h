#pragma once

// A program of the suite that must run once per user and mode (the template
// designer in template or in signature mode) holds a network file lock in the
// user's runtime folder for as long as it runs. Whoever wants to know whether
// it runs tries that lock: held means running. A program that crashed holds
// nothing, so it never counts as running, which a window title could not tell.

#include <QString>

class TFileLock;

namespace kv::ticket {

// The user's runtime folder (ipc::userRuntimeFolderPath()).
QString runtimeFolder();

// "<folder>/kelvaro-<name>.lck"; `folder` empty: runtimeFolder(). `name` names
// the program and its mode ("KvTemplates-TEMPLATES").
QString programLockPath(const QString &name, const QString &folder = {});

// Takes the lock for the running program (the folder is made when missing);
// nullptr when another process holds it already or the folder is not this
// user's own (ipc::ensurePrivateFolder()). Give it up with Release().
TFileLock *holdProgramLock(const QString &lockPath);

// True while some process (this one included) holds the lock.
bool isProgramRunning(const QString &lockPath);

} // namespace kv::ticket
