#pragma once

#include <services/common/jobprogram.h>
#include <core/result.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::services {

struct MailSplitEnvironment {
    // The server folder (ending with '/'), read only for the /J switch; an
    // error when the registry names none.
    std::function<Result<QString>()> serverDir;
    // How long to wait for a folder another splitter works in.
    int lockWaitMs = 10 * 60 * 1000;
};

struct MailSplitTotals {
    int count = 0;     // attachments extracted
    qint64 bytes = 0;  // their decoded size
    qint64 saved = 0;  // encoded length minus decoded size, summed
};

// KvMailSplit: takes the attachments out of received messages into the
// message's ".ATT" archive, keeps the message as received as ".ORIG" and
// rewrites the message without them. One splitter at a time works in a
// folder (it holds the folder's lock); it sweeps what killed splitters left
// there and also splits the messages the importer queued in the folder that
// no splitter finished (see splitqueue.h). Returns the exit code (0; 1 only when /J
// finds no server folder).
int runMailSplit(const QStringList &arguments, JobProgramFrame &frame, const MailSplitEnvironment &environment);

// Splits one message file (the step of runMailSplit), adding to `totals`.
// The new files are written under temporary names and renamed into place in
// an order that leaves, at every moment, either the message as it was or the
// new message together with its archive and ".ORIG".
void splitMessageFile(const QString &path, Console &console, MailSplitTotals &totals);

} // namespace kv::services
