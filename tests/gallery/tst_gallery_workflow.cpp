// Gallery pictures of the workflow pages of the configuration utility and the
// dialog of one e-mail action, over a demo server with a sales-person list and
// actions on the finish event.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <config/core/pagenames.h>
#include <config/widgets/mainform.h>
#include <config/workflow/workflowpages.h>
#include <workflowwidgets/workflowviews.h>

#include <gtest/gtest.h>

namespace kvtest {

using namespace kv::config;

// The demo data is stored first, then one window is taken through the menu, a sales person and the
// scripts page, whose newDialog supplies the contents of the two action dialogs pictured last.
TEST(GalleryWorkflow, TheWorkflowPagesAndTheActionDialogs)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    (void)folders.data().ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword());
    registerWorkflowPages(folders.registry());
    folders.setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE=2\r\nSPMAPPING=Contacts.SalesRep\r\nUSEWORKFLOW=-1"));
    // Each line is a key with a name and an address split by a bar. S01 is the key that the
    // session names further down for the details page.
    folders.setGroup(QStringLiteral("SALESEMAIL"), QStringLiteral("S01=Sally Sales|sally@example.org\r\nS02=Sid Seller|sid@example.org"));
    // Of the four events just onfinish has actions, one for each of three recipients; it is the
    // third element, which is index 2 when counted from zero.
    folders.setGroup(QStringLiteral("WORKFLOW.XML"),
                     QStringLiteral("<workflow-configuration><oncreate/><onreopen/><onfinish>"
                                    "<customer templatename=\"Solved\" subject=\"Inquiry %INQNO% solved\" template=\"2\" ask=\"-1\"/>"
                                    "<kvuser templatename=\"Solved\" template=\"2\" subject=\"Finished\" user=\"!LOPER\" ask=\"0\"/>"
                                    "<salesperson templatename=\"Acknowledgement\" template=\"1\" subject=\"Your customer\" ask=\"0\"/>"
                                    "</onfinish><ononecall/></workflow-configuration>"));
    // Inserted in the order of the template numbers in the configuration above, where 1 goes with
    // Acknowledgement and 2 with Solved. Swapping the names would break that match if ids count up
    // from 1.
    for (const char *name : {"Acknowledgement", "Solved"})
        (void)folders.database()->insert(QStringLiteral("EmailTemplates"), QStringLiteral("ID"),
                                         {{QStringLiteral("TemplateGroup"), QStringLiteral("Demo")},
                                          {QStringLiteral("TemplateName"), QString::fromLatin1(name)},
                                          {QStringLiteral("TemplateData"), QStringLiteral("<p>Dear [CONNAME]</p>")}});
    TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    registerWorkflowPageViews(window);
    const QSize size(538, 428);
    folders.host().ShowPage(pages::hub(), false);
    folders.host().ShowPage(pages::workflowMenu(), true);
    save(window, pages::workflowMenu(), size);
    folders.data().SetSession(QStringLiteral("SALESPERSONID"), QStringLiteral("S01"));
    folders.host().ShowPage(pages::salespersonDetails(), true);
    save(window, pages::salespersonDetails(), size);
    folders.host().ShowPage(pages::workflowScripts(), true);
    // Asserted, since both dialogs below are made through this page and a null pointer would be
    // used.
    auto *scripts = qobject_cast<TWorkflowScripts *>(folders.host().currentPage());
    ASSERT_NE(scripts, nullptr);
    scripts->setTab(2);
    scripts->select(0);
    save(window, pages::workflowScripts(), size);

    WorkflowActionDialog user = scripts->newDialog(kv::config::workflow::ActionKind::KvUser, false);
    // The fields are filled before the dialog is constructed from them. Index 0 is the first
    // template offered, whichever order newDialog lists them in.
    user.templateIndex = 0;
    user.userIndex = 0;
    user.subject = QStringLiteral("New inquiry %INQNO%");
    TWorkflowActionDlg userDialog(user);
    save(userDialog, QStringLiteral("TWorkflowAddKVUserDlg"), QSize(460, 200));
    WorkflowActionDialog sales = scripts->newDialog(kv::config::workflow::ActionKind::SalesPerson, false);
    sales.templateIndex = 1;
    sales.subject = QStringLiteral("Your customer's inquiry");
    sales.ask = true;
    TWorkflowActionDlg salesDialog(sales);
    save(salesDialog, QStringLiteral("TWorkflowAddSalespesonDLg"), QSize(460, 180));
}

} // namespace kvtest
