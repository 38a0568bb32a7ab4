/*
 * Gathers the register functions of the program's areas into two calls, one filling the page
 * registry and one giving the main window its views.
 */
#include "configprogram.h"

#include <config/boards/bbspages.h>
#include <config/boardswidgets/boardviews.h>
#include <config/core/corepages.h>
#include <designerswidgets/designerviews.h>
#include <cmpages/cmpages.h>
#include <cmpageswidgets/cmviews.h>
#include <settingspages/settingspages.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/mykelvaro/mkvmainform.h>
#include <config/mykelvarowidgets/mkvmainview.h>
#include <rmapage/rmasettings.h>
#include <rmapagewidgets/rmasettingsview.h>
#include <timetracking/timetracking.h>
#include <timetrackingwidgets/timetrackingview.h>
#include <users/userspages.h>
#include <config/workflow/workflowpages.h>
#include <workflowwidgets/workflowviews.h>
#include <config/widgets/mainform.h>

namespace kv::config {

// Runs before the host is built over the registry, as the program's start does it; the registry is
// only filled here.
void registerConfigPages(PageRegistry &pages)
{
    registerCorePages(pages);
    registerUserPages(pages);
    registerSettingsPages(pages);
    registerBoardPages(pages);
    registerRmaPages(pages);
    registerWorkflowPages(pages);
    registerCMPages(pages);
    registerMyKelvaroPages(pages);
    registerTimeTrackingPages(pages);
}

// Needs an existing window, so it comes after registerConfigPages. The two lists do not match one
// to one: core and user pages have no call here, and the designer views have no page call above.
void registerConfigViews(TfrmMainForm &window)
{
    registerSettingsPageViews(window);
    registerRmaViews(window);
    registerWorkflowPageViews(window);
    registerCMPageViews(window);
    registerMyKelvaroViews(window);
    registerTimeTrackingViews(window);
    registerDesignerViews(window);
    registerBoardViews(window);
}

} // namespace kv::config
