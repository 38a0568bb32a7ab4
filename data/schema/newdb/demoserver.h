#pragma once

// A demo server folder around a new SQLite database: everything the programs
// expect to find in a server folder on first run.
//
//   <folder>/Configuration/KvConfig.udl   data link (SQLite, Data Source relative)
//   <folder>/Database/Kelvaro.db          the database
//   <folder>/PostOfficeBoxes/In, Out, Sent, Deleted
//   <folder>/Links, <folder>/JOBQUEUE (the settings' Links MainDir names Links)
//   <folder>/KVREPORTS.XML, <folder>/Reports   the report catalogue and its layouts (demoFiles)
//   <folder>/SAPROMPTS.INI                     the default Contacts layout (demoFiles)
//   <folder>/MailPeer                          the demo mail server's mailbox (demoFiles)
//   <folder>/Status                            the status root (its files come with the install)
//
// With a registry, the product key's ServerDir is set to the folder and
// IspRootDir to its status root.

#include "newdatabase.h"

#include <core/result.h>

#include <QString>

namespace kv::registry {
class Registry;
}
namespace kv::db {
class Connection;
}

namespace kv::newdb {

struct DemoServerOptions {
    QString folder;
    NewDatabaseOptions database;
    kv::registry::Registry *registry = nullptr; // not owned; nullptr leaves the registry alone
    // The data link names the database by its full path instead of relative to
    // the link's folder, so that a copy of the link elsewhere (the loader's
    // KvClient.udl on a workstation) still finds it.
    bool absoluteDataSource = false;
    // The demo's files beside the database: the report catalogue and its
    // layouts, the mail account pointing at the demo's mail server.
    bool demoFiles = false;
};

// The sub-folders of a server folder, relative, '/'-separated.
QStringList serverSubFolders();
inline QString demoUdlRelativePath() { return QStringLiteral("Configuration/KvConfig.udl"); }
// The Data Source the demo data link names, relative to the link's folder.
inline QString demoDataSource() { return QStringLiteral("..\\Database\\Kelvaro.db"); }

// The demo's mail server (scripts/mail-peer.py): its folder under the server
// folder (password, mailbox) and its ports on 127.0.0.1.
inline QString demoMailPeerFolder() { return QStringLiteral("MailPeer"); }
inline int demoPop3Port() { return 1110; }
inline int demoSmtpPort() { return 1025; }
// Points the POSTOFFICE settings at the demo's mail server with a mailbox
// password of its own (sealed in the settings, in the clear only in
// MailPeer/password, mode 0600) and leaves a first message in its mailbox.
Result<void> setUpDemoMailAccount(db::Connection &connection, const QString &serverFolder);

// Writes ServerDir (and ClientDir, when given) into the machine-wide registry
// file `file` (made when missing, readable by all, writable by its owner only),
// where the loader, the quick update, the installer and the server tools read them.
Result<void> registerMachine(const QString &file, const QString &serverFolder, const QString &clientFolder);

// Creates the folder (it may exist, but must not hold a data link yet) and
// returns the path of its data link.
Result<QString> createDemoServerFolder(const DemoServerOptions &options);

} // namespace kv::newdb
