#pragma once

// A demo server folder around a new SQLite database: everything the programs
// expect to find in a server folder on first run.
//
//   <folder>/Configuration/KvConfig.udl   data link (SQLite, Data Source relative)
//   <folder>/Database/Kelvaro.db          the database
//   <folder>/PostOfficeBoxes/In, Out, Sent, Deleted
//   <folder>/Links, <folder>/JOBQUEUE
//
// With a registry, the product key's ServerDir is set to the folder.

#include "newdatabase.h"

#include <core/result.h>

#include <QString>

namespace kv::registry {
class Registry;
}

namespace kv::newdb {

struct DemoServerOptions {
    QString folder;
    NewDatabaseOptions database;
    kv::registry::Registry *registry = nullptr; // not owned; nullptr leaves the registry alone
};

// The sub-folders of a server folder, relative, '/'-separated.
QStringList serverSubFolders();
inline QString demoUdlRelativePath() { return QStringLiteral("Configuration/KvConfig.udl"); }
// The Data Source the demo data link names, relative to the link's folder.
inline QString demoDataSource() { return QStringLiteral("..\\Database\\Kelvaro.db"); }

// Creates the folder (it may exist, but must not hold a data link yet) and
// returns the path of its data link.
Result<QString> createDemoServerFolder(const DemoServerOptions &options);

} // namespace kv::newdb
