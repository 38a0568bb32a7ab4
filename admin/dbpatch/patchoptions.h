#pragma once

// The patcher's command line and where it finds its data link and the
// definition file.

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::registry {
class Registry;
}

namespace kv::dbpatch {

struct PatchOptions {
    // Which installation's data link: this version's server folder, the one
    // beside the program ("local"), or a version 3 or 4 server folder.
    enum class Source { ServerFolder, Local, Version3, Version4 };
    Source source = Source::ServerFolder;
    bool generate = false;   // "master": write the definition file from master.udl
    bool autoRun = false;    // "auto": check at once, close when done
    bool relaxed = false;    // a missing column the table's own list has is not added
    bool forceViews = false; // every reference view is created again
    QString udlPath;         // "/udl=<path>": this data link instead
    QString definitionPath;  // "/definition=<path>": this definition file instead
};

// Switches are matched ignoring case: "local", "kv32", "kv4", "master" and
// "auto" after "/"; "relaxed" and "forceviews" after "/", "-" or "\".
// "/udl=<path>" and "/definition=<path>" name the files outright. Anything
// else is ignored.
PatchOptions parseSwitches(const QStringList &arguments);

// The message when the data link is missing.
QString missingUdlMessage();

// The data link to use. Files are looked for in the program's own folder,
// never in the current one; names are found without regard to case.
Result<QString> dataLinkPath(const PatchOptions &options, const registry::Registry &registry,
                             const QString &programDir);

// The definition file: the one named on the command line, else
// "masterdatabase.xml" in the program's folder.
QString definitionPath(const PatchOptions &options, const QString &programDir);

} // namespace kv::dbpatch
