/*
 * Holds the page class names as functions, so that registration, start switches and navigation use
 * the same text. Pages are found by these strings at run time, so a misspelt literal would still
 * compile and only show up as an unknown class.
 */
#pragma once

// The class names pages navigate by, named once.

#include <QString>

namespace kv::config::pages {
// Also the answer of chooseFirstPage() when no login succeeded or the switch is unknown.
inline QString login() { return QStringLiteral("TfrmLoginKelvaro"); }
inline QString hub() { return QStringLiteral("TEntryMenuForm"); }
inline QString configSelect() { return QStringLiteral("TConfigSelectForm"); }
inline QString usersDepts() { return QStringLiteral("TUsersDeptsMain"); }
inline QString deptDetails() { return QStringLiteral("TDeptDetails"); }
inline QString userDetails() { return QStringLiteral("TUserDetails"); }
inline QString templateDetails() { return QStringLiteral("TTemplateDetails"); }
inline QString salespersonDetails() { return QStringLiteral("TSalespersonDetails"); }
inline QString workflowMenu() { return QStringLiteral("TWorkflowMenu"); }
inline QString priorities() { return QStringLiteral("TPrioritiesMain"); }
// The /SCHEDULER start switch opens this page, not scheduleMain().
inline QString servicesMenu() { return QStringLiteral("TKVServicesMenu"); }
inline QString servicesNotInstalled() { return QStringLiteral("TKVServicesNotInstalled"); }
inline QString categories() { return QStringLiteral("TCategoryProductMain"); }
inline QString optionalFeatures() { return QStringLiteral("TOptionalFeaturesMenu"); }
inline QString advanced() { return QStringLiteral("TAdvancedSettings"); }
// Opened directly by the /BBSCONFIG start switch.
inline QString bbsMaintenance() { return QStringLiteral("TBBSMaintMainForm"); }
inline QString scheduleMain() { return QStringLiteral("TScheduleMainForm"); }
// Opened by /MKV, and registered by registerCorePages() as a SeamPage.
inline QString myKelvaro() { return QStringLiteral("TMyKelvaroMainForm"); }
inline QString cmLinkSelect() { return QStringLiteral("TCMLinkSelect"); }
inline QString cmLinkMenu() { return QStringLiteral("TCMLinkMenu"); }
inline QString cmLinkVerify() { return QStringLiteral("TCMLinkVerify"); }
} // namespace kv::config::pages
