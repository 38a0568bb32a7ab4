/*
 * Gives page names and session values as inline functions, so that the code that registers a page
 * and the code that opens it use the same string. registerCMPages() files page factories under
 * these names and the pages pass them to ShowPage() or BackToPage(), so a name changed here
 * changes for both sides together. The verifymodes values go into the session under
 * verifyModeSession() before cmLinkVerify() is shown.
 */
#pragma once

// Class names of the contact-manager pages beyond those the hub opens (those
// are in core/pagenames.h), named once.

#include <config/core/pagenames.h>

namespace kv::config::pages {
inline QString cmActConfig() { return QStringLiteral("TCMActConfig"); }
inline QString cmActDNConfig() { return QStringLiteral("TCMActDNConfig"); }
inline QString cmGoldmineDbase() { return QStringLiteral("TCMGoldmineDbase"); }
inline QString cmGoldmineSql() { return QStringLiteral("TCMGoldmineSql"); }
inline QString cmGoldmineCorp() { return QStringLiteral("TCMGoldmineCorp"); }
inline QString cmGoldmineLogin() { return QStringLiteral("TCMGoldmineLogin"); }
inline QString cmGoldmineDBSelect() { return QStringLiteral("TCMGoldmineDBSelect"); }
inline QString cmBCMConfig() { return QStringLiteral("TCMBCMConfig"); }
inline QString cmOutlookFolders() { return QStringLiteral("TCMOutlookFolders"); }
inline QString cmMapGeneralFields() { return QStringLiteral("TCMMapGeneralFields"); }
inline QString cmMapAdditionalFields() { return QStringLiteral("TCMMapAdditionalFields"); }
inline QString cmMapUserFields() { return QStringLiteral("TCMMapUserFields"); }
inline QString cmActAdvanced() { return QStringLiteral("TCMActAdvanced"); }
inline QString cmGoldmineAdvanced() { return QStringLiteral("TCMGoldmineAdvanced"); }
inline QString cmSAAdvanced() { return QStringLiteral("TCMSAAdvanced"); }
inline QString cmOutlookAdvanced() { return QStringLiteral("TCMOutlookAdvanced"); }
inline QString cmInquiryTabFields() { return QStringLiteral("TCMInquiryTabFields"); }
inline QString cmInquiryTabDetails() { return QStringLiteral("TCMInquiryTabDetails"); }
inline QString cmInquiryTabFieldDetails() { return QStringLiteral("TCMInquiryTabFieldDetails"); }
inline QString cmCustomFieldsMenu() { return QStringLiteral("TCMCustomFieldsMenu"); }
inline QString cmCustomFieldProperties() { return QStringLiteral("TCMCustomFieldProperties"); }
} // namespace kv::config::pages

namespace kv::config {
// Session values the link pages hand on.
inline QString verifyModeSession() { return QStringLiteral("CMLinkVerify_Mode"); }
// The list is one string of "name=value" entries separated by tabs; TCMGoldmineDBSelect splits it
// and skips empty entries.
inline QString databaseListSession() { return QStringLiteral("CMLinkVerify_DatabaseList"); }
namespace verifymodes {
// TCMGoldmineDBSelect sets this after storing the chosen databases, just before it shows the
// verification page.
inline QString configureLink() { return QStringLiteral("CONFIGURELINK"); }
// TCMGoldmineLogin sets this before verification; TCMGoldmineDBSelect empties the mode again when
// it loads.
inline QString databaseList() { return QStringLiteral("DATABASELIST"); }
inline QString outlookFolders() { return QStringLiteral("OUTLOOKFOLDERS"); }
inline QString verifyOnly() { return QStringLiteral("VERIFYONLY"); }
inline QString verifyUserLogin() { return QStringLiteral("VERIFYUSERLOGIN"); }
} // namespace verifymodes
} // namespace kv::config
