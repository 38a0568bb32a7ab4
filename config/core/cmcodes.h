#pragma once

// The contact-manager codes that setting "ContactManager" of group
// "CONTACTMGR" holds, and what the configuration utility derives from them.
// The data module compares codes exactly; the hub's label compares them
// without regard to case (an "std" typed by hand still reads as standalone
// on the hub, yet names no link for the data module).

#include <QString>

namespace kv::config {

inline QString contactManagerGroup() { return QStringLiteral("CONTACTMGR"); }
inline QString contactManagerSetting() { return QStringLiteral("ContactManager"); }
inline QString lastVerifiedSetting() { return QStringLiteral("LastVerified"); }

// The link module's name (a value under the registry's Modules key) for a
// code: the table's name, or the code itself for any other non-empty code.
QString linkModuleName(const QString &code);
// The settings group holding the link's configuration; empty for a code
// outside the table.
QString linkSettingsGroup(const QString &code);
// The hub's label for a code (compared without regard to case); empty for a
// code outside the table, which leaves "No Contact Manager Configured".
QString contactManagerLabel(const QString &code);
// The product shown for code "TS" (an outside CRM served by the Outlook link).
inline QString tsProductName() { return QStringLiteral("Team Sales CRM"); }

} // namespace kv::config
