#pragma once

#include "mailinfixture.h"

#include <QString>

namespace kvtest::mailin {

// Checks that messages 0..count-1 are each in the Inbox exactly once: one
// ".kve" holding its marker, one EMAILINBOX row naming that file, and no row
// or file besides. Returns an empty text when all holds, else what is wrong.
QString inboxHoldsEachOnce(const MailInFolders &folders, int count);

} // namespace kvtest::mailin
