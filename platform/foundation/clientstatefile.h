#pragma once

#include <QString>

namespace kv {

// The client's per-user state file "QNKV4.INI" (section "SYSTEM"): the client
// writes the logged-in user and the inquiry open in it; the desktop helpers
// read it. It lies in the user's local data folder, sub-folder "QNKV4". Every
// program that reads or writes the file asks here for its place.
QString clientStateFolder();
QString clientStateFilePath();
inline QString clientStateSection() { return QStringLiteral("SYSTEM"); }

} // namespace kv
