// Gallery pictures of KvConfig's time record keeping pages over the demo
// settings: the main page with a billable-status function, and the advanced
// page.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <core/pagenames.h>
#include <timetracking/timetracking.h>
#include <timetrackingwidgets/timetrackingview.h>
#include <widgets/mainform.h>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

TEST(GalleryTimeTracking, TheTimeRecordKeepingPages)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    kv::config::registerTimeTrackingPages(folders.registry());
    folders.setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=-1\r\nTimeAction=0\r\nMinimumTimeBilled=15\r\n"
                                                                "TimeBilledIncrement=15\r\nDefaultActionPrompt=Phone support\r\n"
                                                                "BillNewInq=-1\r\nBillUseEval=-1\r\n"));
    ASSERT_TRUE(folders.data().ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword()));
    kv::config::TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    kv::config::registerTimeTrackingViews(window);
    folders.host().ShowPage(kv::config::pages::hub(), false);
    folders.host().ShowPage(QStringLiteral("TTimeTracking"), true);
    if (auto *page = qobject_cast<kv::config::TTimeTracking *>(folders.host().currentPage()))
        page->SetScriptCode(QStringLiteral("function billnewinquiry(contact) {\n  return contact.Company != \"\";\n}"));
    save(window, QStringLiteral("TTimeTracking"), QSize(538, 428));
    folders.host().ShowPage(kv::config::pages::timeTrackingAdvanced(), true);
    save(window, QStringLiteral("TTimeTrackingAdvanced"), QSize(538, 428));
}

} // namespace
} // namespace kvtest
